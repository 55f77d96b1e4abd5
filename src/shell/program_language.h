#ifndef QOR_SHELL_PROGRAM_LANGUAGE_H_
#define QOR_SHELL_PROGRAM_LANGUAGE_H_

#include <string>

namespace shell {

// The texts the program shows, as shell.ini's Language asks ("" the
// design's, "en", "auto"); a value it does not know keeps the design's,
// with a warning. Before any thread but the main one starts.
void ChooseProgramTexts(const std::string& language);

}  // namespace shell

#endif  // QOR_SHELL_PROGRAM_LANGUAGE_H_
