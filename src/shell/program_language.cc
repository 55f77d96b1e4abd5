/*
 * Picks the language of the program's texts from shell.ini's Language and the user's system
 * language, falling back to the design's texts.
 */
#include "shell/program_language.h"

#include <cstdio>
#include <optional>

#include "platform/logging.h"
#include "platform/program_texts.h"
#include "platform/user_language.h"

namespace shell {

void ChooseProgramTexts(const std::string& language) {
  std::optional<platform::TextLanguage> chosen = platform::ChooseTextLanguage(language, platform::UserLanguage());
  if (!chosen) {
    std::string problem = "Language=\"" + language + "\" is not en or auto: the program's texts stay the design's (Chinese)";
    LOG(WARNING) << "【shell::Settings】" << problem;
    // The warning also goes to stderr, seen when the program is started from a terminal.
    std::fprintf(stderr, "Qor Shell: %s\n", problem.c_str());
  }
  platform::UseTextLanguage(chosen.value_or(platform::TextLanguage::kDesign));
}

}  // namespace shell
