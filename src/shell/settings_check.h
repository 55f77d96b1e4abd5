#ifndef QOR_SHELL_SETTINGS_CHECK_H_
#define QOR_SHELL_SETTINGS_CHECK_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

// Mistakes in shell.ini that would otherwise go unnoticed, one text each: a
// missing file, a section or key the program does not know (with the
// nearest known one), a home page that is empty or names a file that does
// not exist. `keys` are the file's section and key pairs; `file_exists`
// tells whether a local path exists.
std::vector<std::string> SettingsProblems(bool file_found, const std::vector<std::pair<std::string, std::string>>& keys,
                                          const std::string& home_url,
                                          const std::function<bool(const std::string&)>& file_exists);

// Checks shell.ini beside the program and reports every problem as a
// warning line, also on standard error.
void ReportSettingsProblems();

}  // namespace shell

#endif  // QOR_SHELL_SETTINGS_CHECK_H_
