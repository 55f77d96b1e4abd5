/*
 * Tests ShellSettings::Load, which reads shell.ini from a path, with the program folder as the
 * second argument, and gives each setting as text plus derived values: pixel sizes, the home page
 * URL and a UTF-16 title. It also tests CenteredPosition and SettingsProblems, which turns what
 * was read into hint lines. The fixture writes shell.ini into a TempDir and loads it with that
 * TempDir as the program folder, so home pages given as relative paths resolve below it.
 */
#include "shell/shell_settings.h"

#include <gtest/gtest.h>

#include "base2/file_path.h"
#include "shell/main_window.h"
#include "shell/settings_check.h"
#include "support/temp_dir.h"

namespace shell {
namespace {

class ShellSettingsTest : public testing::Test {
 protected:
  ShellSettings LoadText(const std::string& ini_text) {
    testsupport::WriteFile(dir_.Child("shell.ini"), ini_text);
    return ShellSettings::Load(dir_.Child("shell.ini"), dir_.path());
  }

  testsupport::TempDir dir_;
};

// Every field in kSettingTable falls back to its default_value when the file is missing; the
// derived getters give about:blank and 1000 × 700.
TEST_F(ShellSettingsTest, MissingFileGivesEveryDefault) {
  ShellSettings settings = ShellSettings::Load(dir_.Child("absent.ini"), dir_.path());
  for (size_t i = 0; i < kSettingCount; ++i) {
    EXPECT_EQ(settings.Field(static_cast<SettingField>(i)), kSettingTable[i].default_value) << kSettingTable[i].key;
  }
  EXPECT_EQ(settings.HomePageUrl(), "about:blank");
  EXPECT_EQ(settings.NoBorder(), "1");
  EXPECT_EQ(settings.MultiApp(), "1");
  EXPECT_EQ(settings.AppTitle(), "Lumora");
  EXPECT_EQ(settings.WindowWidthPixels(), 1000);
  EXPECT_EQ(settings.WindowHeightPixels(), 700);
}

// 800 × 600 in a 1280 × 984 work area at (1920, 40): x = 1920 + (1280 − 800) / 2 = 2160 and y = 40
// + (984 − 600) / 2 = 232. A window larger than the screen is set against the screen's right and
// bottom edges, so y becomes 1024 − 1100 = −76.
TEST(CenteredPositionTest, StaysOnAPrimaryScreenThatDoesNotStartAtTheOrigin) {
  // A work area on a screen at (1920, 0) whose panel takes the top 40 pixels.
  Rect screen{1920, 0, 1920 + 1280, 1024};
  Point at = CenteredPosition({1920, 40, 1920 + 1280, 1024}, 800, 600, screen);
  EXPECT_EQ(at.x, 1920 + 240);
  EXPECT_EQ(at.y, 40 + 192);
  at = CenteredPosition({1920, 40, 1920 + 1280, 1024}, 1400, 1100, screen);  // larger than the screen
  EXPECT_EQ(at.x, 1920 + 1280 - 1400);
  EXPECT_EQ(at.y, 1024 - 1100);
}

// Only a value equal to 0 after the spaces around it are trimmed counts; leading zeros, trailing
// text, quotes, words and an empty value do not.
TEST_F(ShellSettingsTest, SwitchesAreTheWholeValue) {
  struct Case {
    const char* line;
    bool full_screen;
  } cases[] = {
      {"FullScreen=0", true},      {"FullScreen = 0 ", true}, {"FullScreen=00", false},
      {"FullScreen=0x", false},    {"FullScreen=\" 0\"", false}, {"FullScreen=false", false},
      {"FullScreen=", false},
  };
  for (const Case& c : cases) {
    ShellSettings settings = LoadText(std::string("[ShellConfig]\n") + c.line + "\n");
    EXPECT_EQ(settings.FullScreen() == "0", c.full_screen) << c.line << " read as \"" << settings.FullScreen() << '"';
  }
}

// AppTitle keeps only the first 259 of its 300 bytes, while BridgeOrigins of at least 300 bytes is
// kept whole apart from the trailing space that trimming removes.
TEST_F(ShellSettingsTest, LongValueIsCutTo259BytesButBridgeOriginsIsReadWhole) {
  // 300 bytes of origins: cut at 259, the last one would read "https://c.ex".
  std::string origins;
  while (origins.size() < 300) origins += "https://c.example.com=vistel ";
  ShellSettings settings = LoadText("[ShellConfig]\nAppTitle=" + std::string(300, 'T') + "\nBridgeOrigins=" + origins + "\n");
  EXPECT_EQ(settings.AppTitle(), std::string(259, 'T'));
  origins.pop_back();  // values are trimmed
  EXPECT_EQ(settings.BridgeOrigins(), origins);
  EXPECT_FALSE(settings.bridge_origins_refused());

  // Past 32767 bytes the list is refused whole: cut, its last entry would
  // name another origin ("https://app.example.com.evil" → "https://app.ex").
  for (size_t size : {size_t{32767}, size_t{32768}, size_t{40000}}) {
    std::string whole;
    while (whole.size() < size) whole += "https://app.example.com.evil ";
    whole.resize(size);
    // A final x instead of a space, so trimming does not shorten the value and whole keeps exactly
    // size bytes.
    whole.back() = 'x';
    ShellSettings long_list = LoadText("[ShellConfig]\nBridgeOrigins=" + whole + "\n");
    EXPECT_EQ(long_list.bridge_origins_refused(), size > 32767) << size;
    EXPECT_EQ(long_list.BridgeOrigins(), size > 32767 ? "" : whole) << size;
  }
}

// A value starting with a backslash is joined part by part below the program folder; an http
// address is returned unchanged.
TEST_F(ShellSettingsTest, HomePageBelowTheExecutableFolder) {
  ShellSettings below = LoadText("[HomeUrl]\nURL=\\packages\\demo\\index.html\n");
  std::string expected = base2::JoinPath(base2::JoinPath(base2::JoinPath(dir_.path(), "packages"), "demo"), "index.html");
  EXPECT_EQ(below.HomePageUrl(), expected);

  ShellSettings web = LoadText("[HomeUrl]\nURL=http://127.0.0.1:8080/index.html\n");
  EXPECT_EQ(web.HomePageUrl(), "http://127.0.0.1:8080/index.html");
}

// The leading digits of 800px give 800; a value without digits, or a number that is zero or
// negative, gives the defaults 1000 and 700.
TEST_F(ShellSettingsTest, WindowSizeReadsTheLeadingNumber) {
  ShellSettings settings = LoadText("[ShellConfig]\nWindowWidth=800px\nWindowHeight=px\n");
  EXPECT_EQ(settings.WindowWidth(), "800px");
  EXPECT_EQ(settings.WindowWidthPixels(), 800);
  EXPECT_EQ(settings.WindowHeightPixels(), 700);
  for (const char* size : {"-5", "0", "-2147483648"}) {
    ShellSettings odd = LoadText(std::string("[ShellConfig]\nWindowWidth=") + size + "\nWindowHeight=" + size + "\n");
    EXPECT_EQ(odd.WindowWidthPixels(), 1000) << size;
    EXPECT_EQ(odd.WindowHeightPixels(), 700) << size;
  }
}

// The CR before each LF must not stay in the values, or NoBorder would not read "0".
TEST_F(ShellSettingsTest, ReadsAFileWrittenOnChineseWindows) {
  // CRLF line ends, a backslash home page and a title in code page 936.
  ShellSettings settings = LoadText(
      "[HomeUrl]\r\nURL=\\packages\\demo\\index.html\r\n"
      "[ShellConfig]\r\nAppTitle=\xBF\xBC\xCA\xD4\xCF\xB5\xCD\xB3\r\nNoBorder=0\r\nWindowWidth=1280\r\n");
  EXPECT_EQ(settings.AppTitleUtf16(), u"\u8003\u8BD5\u7CFB\u7EDF");  // 考试系统
  EXPECT_EQ(settings.NoBorder(), "0");
  EXPECT_EQ(settings.WindowWidthPixels(), 1280);
  EXPECT_EQ(settings.HomePageUrl(),
            base2::JoinPath(base2::JoinPath(base2::JoinPath(dir_.path(), "packages"), "demo"), "index.html"));
}

// Each byte string also decodes as UTF-8, yet the expected title is the code page 936 reading.
TEST_F(ShellSettingsTest, GbkTitlesThatAreAlsoValidUtf8AreReadAsTheirWriterMeant) {
  const std::pair<const char*, const char16_t*> kTitles[] = {
      {"\xD1\xA7\xCF\xB0\xC6\xBD\xCC\xA8", u"\u5B66\u4E60\u5E73\u53F0"},  // 学习平台
      {"\xCF\xB5\xCD\xB3", u"\u7CFB\u7EDF"},                                    // 系统
      {"\xD4\xDA\xCF\xDF\xBF\xBC\xCA\xD4", u"\u5728\u7EBF\u8003\u8BD5"},  // 在线考试
  };
  for (const auto& [bytes, title] : kTitles) {
    EXPECT_EQ(LoadText(std::string("[ShellConfig]\r\nAppTitle=") + bytes + "\r\n").AppTitleUtf16(), title);
  }
}

// Mistakes that would otherwise be silent, each with a hint.
TEST(SettingsProblemsTest, MissingFileUnknownNamesAndTheHomePage) {
  // The last argument answers whether a home-page path exists: all says every path does, none says
  // none does.
  auto none = [](const std::string&) { return false; };
  auto all = [](const std::string&) { return true; };
  // Section and key names match regardless of case; an existing file with known names and an
  // existing page gives no problems.
  EXPECT_EQ(SettingsProblems(true, {{"HomeUrl", "URL"}, {"shellconfig", "apptitle"}, {"ShellConfig", "Screen"}},
                             "/opt/app/index.html", all),
            std::vector<std::string>{});
  EXPECT_EQ(SettingsProblems(false, {}, "about:blank", none),
            std::vector<std::string>{"shell.ini not found beside the program: every setting has its default"});
  // A misspelt section is reported once however many keys it holds, each unknown name gets the
  // nearest known one as a hint, and the empty home page comes last.
  EXPECT_EQ(SettingsProblems(true, {{"ShellConfig", "AppTitel"}, {"ShelConfig", "a"}, {"ShelConfig", "b"}}, "", none),
            (std::vector<std::string>{"shell.ini: unknown key \"AppTitel\" in [ShellConfig]; did you mean \"AppTitle\"?",
                                      "shell.ini: unknown section [ShelConfig]; did you mean [ShellConfig]?",
                                      "shell.ini: the home page (URL in [HomeUrl]) is empty"}));
  EXPECT_EQ(SettingsProblems(true, {{"ShellConfig", "BridgeOrigin"}}, "C:\\app\\missing.html", none),
            (std::vector<std::string>{"shell.ini: unknown key \"BridgeOrigin\" in [ShellConfig]; did you mean \"BridgeOrigins\"?",
                                      "shell.ini: the home page C:\\app\\missing.html does not exist"}));
  // Addresses are not checked: the server may not be up yet.
  EXPECT_TRUE(SettingsProblems(true, {}, "https://app.example.com/", none).empty());
  // A path below the program without its leading backslash names the rule.
  EXPECT_EQ(SettingsProblems(true, {}, "packages\\app\\index.html", none),
            std::vector<std::string>{"shell.ini: the home page \"packages\\app\\index.html\" is neither an address "
                                     "(https://...) nor a path; a page below the program starts with a backslash: "
                                     "URL=\\packages\\app\\index.html"});
}

}  // namespace
}  // namespace shell
