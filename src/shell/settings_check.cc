/*
 * Checks shell.ini against the known setting table and reports each mismatch. SettingsProblems
 * takes the file's section and key pairs, the home page text and a file-existence test, and
 * returns one message per problem. For an unknown section or key, the message suggests the nearest
 * known one by case-insensitive edit distance. ReportSettingsProblems passes in the already loaded
 * Settings() and a filesystem test, then writes each message to the log and to standard error.
 */
#include "shell/settings_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base2/file_path.h"
#include "base2/string_util.h"
#include "platform/logging.h"
#include "platform/system_text.h"
#include "shell/shell_settings.h"

namespace shell {
namespace {

// Written by the setting tool, read by nobody here, but known.
constexpr char kScreenKey[] = "Screen";

// Levenshtein distance after ASCII lowering, kept in a single row: row[j] holds the distance from
// x's first i letters to y's first j, and diagonal carries the previous row's row[j-1]. Example:
// "sreen" against "screen" gives 1, one insertion.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::string x = base2::AsciiLower(a), y = base2::AsciiLower(b);
  std::vector<size_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= x.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= y.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

std::string Nearest(const std::string& name, const std::vector<std::string>& known) {
  std::string best;
  // With npos as the starting best, the first candidate always wins. On a tie the earlier one
  // stays, and an empty list gives an empty string.
  size_t best_distance = std::string::npos;
  for (const std::string& candidate : known) {
    size_t distance = EditDistance(name, candidate);
    if (distance < best_distance) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

// Section names in table order, each listed once by an exact comparison.
std::vector<std::string> KnownSections() {
  std::vector<std::string> sections;
  for (const SettingEntry& entry : kSettingTable) {
    if (std::find(sections.begin(), sections.end(), entry.section) == sections.end()) sections.push_back(entry.section);
  }
  return sections;
}

// Keys of a section matched ignoring case; the list is empty when the table has no such section.
std::vector<std::string> KnownKeys(const std::string& section) {
  std::vector<std::string> keys;
  for (const SettingEntry& entry : kSettingTable) {
    if (base2::EqualsIgnoreAsciiCase(entry.section, section)) keys.push_back(entry.key);
  }
  // Screen is accepted in ShellConfig although the table lacks it, so it is never reported as
  // unknown.
  if (base2::EqualsIgnoreAsciiCase(section, "ShellConfig")) keys.push_back(kScreenKey);
  return keys;
}

}  // namespace

std::vector<std::string> SettingsProblems(bool file_found, const std::vector<std::pair<std::string, std::string>>& keys,
                                          const std::string& home_url,
                                          const std::function<bool(const std::string&)>& file_exists) {
  std::vector<std::string> problems;
  if (!file_found) problems.push_back("shell.ini not found beside the program: every setting has its default");
  std::vector<std::string> sections = KnownSections();
  // Each unknown section is reported once, however many of its keys appear; the comparison here is
  // case-sensitive.
  std::vector<std::string> reported;
  for (const auto& [section, key] : keys) {
    std::vector<std::string> known = KnownKeys(section);
    // Keys are checked only within a known section.
    if (known.empty()) {
      if (std::find(reported.begin(), reported.end(), section) != reported.end()) continue;
      reported.push_back(section);
      problems.push_back("shell.ini: unknown section [" + section + "]; did you mean [" + Nearest(section, sections) + "]?");
    } else if (std::none_of(known.begin(), known.end(),
                            [&](const std::string& k) { return base2::EqualsIgnoreAsciiCase(k, key); })) {
      problems.push_back("shell.ini: unknown key \"" + key + "\" in [" + section + "]; did you mean \"" +
                         Nearest(key, known) + "\"?");
    }
  }
  // Only one home page problem is reported: an empty value first, then a missing local file, then
  // text that is no local path and has no colon.
  if (home_url.empty()) {
    problems.push_back("shell.ini: the home page (URL in [HomeUrl]) is empty");
  } else if (base2::IsLocalFilePath(home_url) && !file_exists(home_url)) {
    problems.push_back("shell.ini: the home page " + home_url + " does not exist");
  } else if (!base2::IsLocalFilePath(home_url) && home_url.find(':') == std::string::npos) {
    // Neither an address nor a path: most often a path below the program
    // written without its leading backslash.
    problems.push_back("shell.ini: the home page \"" + home_url +
                       "\" is neither an address (https://...) nor a path; a page below the program starts with "
                       "a backslash: URL=\\" + home_url);
  }
  return problems;
}

void ReportSettingsProblems() {
  // Errors such as a denied permission are discarded and count as not existing.
  auto exists = [](const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::u8path(path), ignored);
  };
  // What Settings() read from the file already: it is not read again.
  const ShellSettings& settings = Settings();
  std::vector<std::string> problems = SettingsProblems(settings.file_found(), settings.keys(),
                                                       platform::SystemToUtf8(settings.HomePageUrl()), exists);
  for (const std::string& problem : problems) {
    LOG(WARNING) << "【shell::Settings】" << problem;
    std::fprintf(stderr, "Qor Shell: %s\n", problem.c_str());
  }
  // Reported separately at error level because SettingsProblems does not receive this flag.
  if (settings.bridge_origins_refused()) {
    const char* refused = "BridgeOrigins is longer than 32767 bytes and is refused whole: only the home page's origin "
                          "gets the bridge";
    LOG(ERROR) << "【shell::Settings】" << refused;
    std::fprintf(stderr, "Qor Shell: %s\n", refused);
  }
}

}  // namespace shell
