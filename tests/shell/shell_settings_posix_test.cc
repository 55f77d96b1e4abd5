// Linux: shell.ini files in the other encodings and line ends a Windows
// user's editor may leave (Windows reads them with its own functions).

#include <gtest/gtest.h>

#include "shell/shell_settings.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

// Each UTF-16 unit becomes two bytes, high byte first when big_endian, after the mark U+FEFF when
// mark is set; e.g. u"A" little-endian without mark gives 0x41 0x00.
std::string Utf16(const std::u16string& text, bool big_endian, bool mark) {
  std::string bytes;
  std::u16string all = mark ? u"\uFEFF" + text : text;
  for (char16_t unit : all) {
    char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

// Each case must give its title and NoBorder "0", which differs from the default "1", so a file
// read as empty fails; the UTF-16 cases use CRLF ends and the last case bare CR.
TEST(ShellSettingsPosixTest, EveryTextEncodingAndLineEndIsRead) {
  const std::u16string kIni = u"[ShellConfig]\r\nAppTitle=\u5B66\u4E60\u5E73\u53F0\r\nNoBorder=0\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char16_t* title;
  };
  const Case kCases[] = {
      {"UTF-8", "[ShellConfig]\nAppTitle=\xE5\xAD\xA6\xE4\xB9\xA0\xE5\xB9\xB3\xE5\x8F\xB0\nNoBorder=0\n", u"\u5B66\u4E60\u5E73\u53F0"},
      {"UTF-8 with a Latin letter", "[ShellConfig]\nAppTitle=Caf\xC3\xA9\nNoBorder=0\n", u"Caf\u00E9"},
      {"UTF-16LE with mark", Utf16(kIni, false, true), u"\u5B66\u4E60\u5E73\u53F0"},
      {"UTF-16BE with mark", Utf16(kIni, true, true), u"\u5B66\u4E60\u5E73\u53F0"},
      {"UTF-16LE without mark", Utf16(kIni, false, false), u"\u5B66\u4E60\u5E73\u53F0"},
      {"UTF-16BE without mark", Utf16(kIni, true, false), u"\u5B66\u4E60\u5E73\u53F0"},
      {"CR line ends", "[ShellConfig]\rAppTitle=T\rNoBorder=0\r", u"T"},
  };
  // A fresh TempDir per case, so no case reads a file left by another.
  for (const Case& test : kCases) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Child("shell.ini"), test.bytes);
    ShellSettings settings = ShellSettings::Load(dir.Child("shell.ini"), dir.path());
    EXPECT_EQ(settings.AppTitleUtf16(), test.title) << test.what;
    EXPECT_EQ(settings.NoBorder(), "0") << test.what;
    EXPECT_FALSE(settings.unreadable_file()) << test.what;
  }
}

// Bytes that are not text mark the file unreadable, and NoBorder keeps its default "1"; the
// explicit length 27 puts the embedded NULs into the written bytes.
TEST(ShellSettingsPosixTest, AFileThatIsNotTextGivesTheDefaults) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.Child("shell.ini"), std::string("\x7F" "ELF\x02\x01\x01\0\0\0[ShellConfig]\nNoBorder=0\n", 27));
  ShellSettings settings = ShellSettings::Load(dir.Child("shell.ini"), dir.path());
  EXPECT_TRUE(settings.unreadable_file());
  EXPECT_EQ(settings.NoBorder(), "1");
}

}  // namespace
}  // namespace shell
