#include "platform/profile_reader.h"

#include <iconv.h>

#include <fstream>
#include <sstream>

#include "base2/ini_parser.h"
#include "base2/text_convert.h"

namespace platform {
namespace {

// A file written by Windows tools is in the ANSI code page of its author; for
// this program that is code page 936, which GB18030 contains.
std::string Gb18030ToUtf8(const std::string& text) {
  iconv_t converter = iconv_open("UTF-8", "GB18030");
  if (converter == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) break;
    // An undecodable byte becomes '?' rather than ending the text.
    if (out_left == 0) break;
    *out_ptr++ = '?';
    --out_left;
    ++in_ptr;
    --in_left;
  }
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

// Characters that a text read the wrong way shows and a shell.ini of this
// program hardly holds, counted for either reading of the same bytes.
// UTF-8: C1 controls and U+0100..U+07FF (Latin Extended to Arabic: what
// pairs of GBK bytes become when read as UTF-8). GBK: anything outside
// GB2312's symbols and hanzi (rare extension characters, 4-byte forms), and
// bytes GBK cannot hold at all.
size_t UnlikelyAsUtf8(const std::string& bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
    } else if ((c >> 5) == 6) {
      unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(bytes[i + 1]) & 0x3Fu);
      if (code >= 0x100 || code < 0xA0) ++count;
      i += 2;
    } else {
      i += (c >> 4) == 14 ? 3 : 4;
    }
  }
  return count;
}

size_t UnlikelyAsGbk(const std::string& bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (i + 1 >= bytes.size() || lead == 0x80 || lead == 0xFF) return bytes.size();  // not GBK at all
    unsigned char trail = static_cast<unsigned char>(bytes[i + 1]);
    bool gb2312 = trail >= 0xA1 && trail <= 0xFE && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7));
    if (!gb2312) ++count;
    i += (trail >= 0x30 && trail <= 0x39) ? 4 : 2;
  }
  return count;
}

std::u16string Utf16Units(const std::string& bytes, size_t start, bool big_endian) {
  std::u16string units((bytes.size() - start) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    unsigned char first = static_cast<unsigned char>(bytes[start + 2 * i]);
    unsigned char second = static_cast<unsigned char>(bytes[start + 2 * i + 1]);
    units[i] = static_cast<char16_t>(big_endian ? (first << 8 | second) : (second << 8 | first));
  }
  return units;
}

// UTF-16 without a byte-order mark: the text is mostly ASCII, so one byte of
// each pair is zero, the same one throughout.
int Utf16WithoutMark(const std::string& bytes) {  // 0 no, 1 little endian, 2 big endian
  if (bytes.size() < 4 || bytes.size() % 2 != 0) return 0;
  size_t zero_even = 0, zero_odd = 0;
  for (size_t i = 0; i < bytes.size(); ++i) (i % 2 ? zero_odd : zero_even) += bytes[i] == '\0';
  size_t pairs = bytes.size() / 2;
  if (zero_odd * 2 > pairs && zero_even == 0) return 1;
  if (zero_even * 2 > pairs && zero_odd == 0) return 2;
  return 0;
}

// The file's text as UTF-8. A byte-order mark decides (UTF-8, UTF-16 in
// either order); UTF-16 is also recognised without one. Otherwise the bytes
// are UTF-8 or code page 936: when they are valid as both (short Chinese
// texts in GBK often are: "学习平台" reads as "ѧϰƽ̨"), the reading that shows
// fewer unlikely characters wins, and a tie goes to UTF-8. Line ends may be
// CRLF, LF or CR.
std::string DecodeIniText(const std::string& bytes) {
  auto starts = [&](const char* mark, size_t length) { return bytes.compare(0, length, mark, length) == 0; };
  std::string text;
  if (starts("\xFF\xFE", 2)) {
    text = base2::Utf16ToUtf8(Utf16Units(bytes, 2, false));
  } else if (starts("\xFE\xFF", 2)) {
    text = base2::Utf16ToUtf8(Utf16Units(bytes, 2, true));
  } else if (starts("\xEF\xBB\xBF", 3)) {
    text = bytes.substr(3);
  } else if (int order = Utf16WithoutMark(bytes)) {
    text = base2::Utf16ToUtf8(Utf16Units(bytes, 0, order == 2));
  } else if (base2::IsValidUtf8(bytes) && UnlikelyAsUtf8(bytes) <= UnlikelyAsGbk(bytes)) {
    text = bytes;
  } else {
    text = Gb18030ToUtf8(bytes);
  }
  for (size_t at = 0; (at = text.find('\r', at)) != std::string::npos; ++at) {
    if (at + 1 >= text.size() || text[at + 1] != '\n') text[at] = '\n';
  }
  return text;
}

}  // namespace

struct ProfileReader::Impl {
  base2::IniFile file;
  bool unreadable = false;
};

ProfileReader::ProfileReader(const std::string& path) : impl_(new Impl) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return;
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  std::string text = DecodeIniText(bytes.str());
  if (text.find('\0') != std::string::npos) {
    impl_->unreadable = true;  // the defaults apply
    return;
  }
  impl_->file = base2::IniFile::Parse(text);
}

ProfileReader::~ProfileReader() = default;

bool ProfileReader::unreadable() const { return impl_->unreadable; }

std::vector<std::pair<std::string, std::string>> ProfileReader::Keys() const { return impl_->file.Keys(); }

std::string ProfileReader::Read(const char* section, const char* key, const char* default_value,
                                size_t max_bytes) const {
  std::optional<std::string> value = impl_->file.Find(section, key);
  return base2::CutUtf8(value ? *value : std::string(default_value), max_bytes);
}

}  // namespace platform
