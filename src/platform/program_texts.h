#ifndef QOR_PLATFORM_PROGRAM_TEXTS_H_
#define QOR_PLATFORM_PROGRAM_TEXTS_H_

// Every text the program itself shows the user: the close question, fault
// and download messages, the folder chooser, the browser runtime's notices.
// The design's texts are Chinese; shell.ini's `Language` may choose English
// ("en"), or the user's own language where a translation exists ("auto").
// Module answers are not here: pages compare them, in every language.
#include <optional>
#include <string>

namespace platform {

struct ProgramTexts {
  const char* close_question;
  const char* close_caption;
  const char* crash_message;  // the program or a page's process failed
  const char* crash_caption;
  const char* download_complete;
  const char* download_failed;
  const char* download_caption;
  const char* choose_folder;  // the folder chooser's instruction
  const char* choose_button;
  const char* cancel_button;
  // Windows: the browser runtime cannot show the page.
  const char* runtime_caption;
  const char* runtime_missing;
  const char* loader_missing;
  const char* loader_broken;
  const char* data_folder_denied;  // followed by the data folder
  // ERROR_DISK_FULL from the runtime: too many older runtime versions are
  // kept (its documented meaning), not a full disk. Followed by the data folder.
  const char* too_many_runtimes;
  const char* data_folder_in_use;  // followed by the data folder
  const char* engine_failed;       // followed by the error code
  const char* runtime_repair;
};

enum class TextLanguage { kDesign, kEnglish };

const ProgramTexts& TextsIn(TextLanguage language);

// Which texts `setting` (shell.ini's Language: "", "en" or "auto") asks for,
// `user_language` being the system's name of the user's language ("zh_CN.UTF-8",
// "zh-CN", "en-US"); none for a value it does not know.
std::optional<TextLanguage> ChooseTextLanguage(const std::string& setting, const std::string& user_language);

// The program's choice, made once at start before any thread but the first
// runs; modules loaded later find it in the process environment.
void UseTextLanguage(TextLanguage language);
// The texts chosen (the design's until a choice is made).
const ProgramTexts& Texts();

}  // namespace platform

#endif  // QOR_PLATFORM_PROGRAM_TEXTS_H_
