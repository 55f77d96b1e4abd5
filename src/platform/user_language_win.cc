/*
 * Asks Windows for the user's default locale name, converted to UTF-8; a failed call gives "".
 */
#include "platform/user_language.h"

#include <windows.h>

#include "platform/wide_text_win.h"

namespace platform {

std::string UserLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? WideToUtf8(name) : "";
}

}  // namespace platform
