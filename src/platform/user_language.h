#ifndef QOR_PLATFORM_USER_LANGUAGE_H_
#define QOR_PLATFORM_USER_LANGUAGE_H_

#include <string>

namespace platform {

// The user's language as the system names it: "zh_CN.UTF-8" (the locale's
// LC_ALL, LC_MESSAGES or LANG), "zh-CN" (Windows); "" when none is set.
std::string UserLanguage();

// A value in the process's environment, which the modules the program loads
// read too; "" when it is not set.
std::string ProcessValue(const char* name);
void SetProcessValue(const char* name, const std::string& value);

}  // namespace platform

#endif  // QOR_PLATFORM_USER_LANGUAGE_H_
