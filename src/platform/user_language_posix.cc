/*
 * Reads the user's language from the first non-empty of LC_ALL, LC_MESSAGES and LANG.
 */
#include "platform/user_language.h"

#include <cstdlib>
#include <cstring>

namespace platform {

std::string UserLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // C or POSIX ends the search and gives "" without trying the next variable.
    if (value && *value) return std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0 ? "" : value;
  }
  return "";
}

}  // namespace platform
