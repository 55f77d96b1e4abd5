#ifndef QOR_BASE2_INI_PARSER_H_
#define QOR_BASE2_INI_PARSER_H_

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base2 {

// The INI text rules of Windows' profile-string functions: "[section]" lines,
// "key=value" lines, ';' comment lines, LF or CRLF line ends. Names compare
// without regard to ASCII case; the first section of a name and the first key
// in it win; values are trimmed and freed of one pair of surrounding quotes.
class IniFile {
 public:
  static IniFile Parse(std::string_view text);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Every section and key pair, in the order of the text.
  std::vector<std::pair<std::string, std::string>> Keys() const;

  // `text` with `key` of `section` set to `value` by the same rules: the
  // value of the key that Find would read is replaced, or the key is added at
  // the end of the first section of that name, or the section at the end of
  // the text. Every other byte stays as it was; added lines end like the
  // text's first line (CRLF in an empty text). For UTF-8 and other encodings
  // that keep ASCII bytes as they are (code page 936).
  static std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value);

 private:
  struct Entry {
    int section_index;  // which "[...]" line, counting from 0
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries_;
};

}  // namespace base2

#endif  // QOR_BASE2_INI_PARSER_H_
