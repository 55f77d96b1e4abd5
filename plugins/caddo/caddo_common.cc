/*
 * Shared helpers for caddo's log lines and arguments: the action prefix, system text converted to
 * UTF-8, secrets reduced to their length, and trimming of spaces.
 */
#include "caddo_common.h"

#include "base2/text_convert.h"
#include "file_system.h"
#include "platform/system_text.h"

namespace caddo {

const char kActionPrefix[] = "【caddo::PlnOnProcessMessage】";

std::string Shown(const std::string& system_text) { return platform::SystemToUtf8(system_text); }

std::string Masked(const std::string& secret) {
  return "<hidden, " + std::to_string(secret.size()) + " bytes>";
}

std::string TrimSpaces(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  // Empty or all-space text gives "". For "  ab c " the first kept index is 2 and the last is 5,
  // so the result is "ab c".
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace caddo
