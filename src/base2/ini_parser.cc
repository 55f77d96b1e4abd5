/*
 * Reads INI text into a flat list of entries and edits INI text in place. Parse tags every key
 * line with the index of its header, so Find can tell the first section of a name from later ones
 * of the same name. SetValue works on the raw text rather than on a parsed IniFile, and copies
 * every byte it does not change.
 */
#include "base2/ini_parser.h"

#include "base2/string_util.h"

namespace base2 {
namespace {

// Only a matching pair is removed: "'a'" becomes "a", while a mismatched pair or a lone quote
// stays unchanged.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
  IniFile file;
  std::string section;
  int section_index = -1;
  size_t start = 0;
  // Using <= gives one more pass when the text is empty or ends in '\n'; that pass sees an empty
  // line and skips it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = TrimWhitespace(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      // A header without ']' takes the rest of its line as its name, so "[main" names "main".
      section = std::string(TrimWhitespace(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
      ++section_index;
      continue;
    }
    size_t equals = line.find('=');
    // Key lines before the first header, and lines without '=', are dropped.
    if (section_index < 0 || equals == std::string_view::npos) continue;
    file.entries_.push_back({section_index, section, std::string(TrimWhitespace(line.substr(0, equals))),
                             std::string(Unquote(TrimWhitespace(line.substr(equals + 1))))});
  }
  return file;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  // Only the first section of that name counts, as with the Windows reader.
  int first_section = -1;
  for (const Entry& entry : entries_) {
    if (!EqualsIgnoreAsciiCase(entry.section, section)) continue;
    // Entries are in text order, so the section_index of the first entry with a matching section
    // decides which header counts; later entries under that name with another index are ignored.
    if (first_section < 0) first_section = entry.section_index;
    if (entry.section_index == first_section && EqualsIgnoreAsciiCase(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> IniFile::Keys() const {
  std::vector<std::pair<std::string, std::string>> keys;
  for (const Entry& entry : entries_) keys.emplace_back(entry.section, entry.key);
  return keys;
}

std::string IniFile::SetValue(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value) {
  // Added lines end like the first line break: CRLF stays CRLF, a lone '\r' or '\n' is copied, and
  // text with no break gets CRLF.
  size_t first_end = text.find_first_of("\r\n");
  std::string eol = first_end == std::string_view::npos ? "\r\n"
                    : text.compare(first_end, 2, "\r\n") == 0 ? "\r\n"
                                                                : std::string(1, text[first_end]);
  bool in_section = false, seen_section = false;
  size_t insert_at = std::string_view::npos;  // after the section's last non-empty line
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    size_t next = end;
    // CRLF counts as one break, so lines split the same way whichever ending the text uses.
    if (next < text.size()) next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
    std::string_view line = TrimWhitespace(text.substr(start, end - start));
    if (!line.empty() && line.front() == '[') {
      if (in_section) break;  // only the first section of the name counts
      size_t close = line.find(']');
      std::string_view name = TrimWhitespace(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      in_section = !seen_section && EqualsIgnoreAsciiCase(name, section);
      seen_section = seen_section || in_section;
      // Starting just past the header lets a key added to an empty section go directly under it.
      if (in_section) insert_at = next;
    } else if (in_section && !line.empty()) {
      // Only non-empty lines move the insertion point, comment lines included, so blank lines that
      // close the section stay below the added key.
      insert_at = next;
      size_t equals = line.find('=');
      if (line.front() != ';' && equals != std::string_view::npos &&
          EqualsIgnoreAsciiCase(TrimWhitespace(line.substr(0, equals)), key)) {
        // Everything from just after the first '=' to the line end is replaced, so spaces and
        // quotes around the old value go: "k = 'v'" becomes "k =new".
        size_t value_start = text.find('=', start) + 1;
        return std::string(text.substr(0, value_start)) + std::string(value) + std::string(text.substr(end));
      }
    }
    start = next;
  }
  std::string line = std::string(key) + "=" + std::string(value) + eol;
  if (seen_section) {
    std::string before(text.substr(0, insert_at));
    if (!before.empty() && before.back() != '\n' && before.back() != '\r') before += eol;
    return before + line + std::string(text.substr(insert_at));
  }
  std::string out(text);
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
  return out + "[" + std::string(section) + "]" + eol + line;
}

}  // namespace base2
