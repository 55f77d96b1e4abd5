#ifndef QOR_PLATFORM_USER_LANGUAGE_H_
#define QOR_PLATFORM_USER_LANGUAGE_H_

#include <string>

namespace platform {

// The user's language as the system names it: "zh_CN.UTF-8" (the locale's
// LC_ALL, LC_MESSAGES or LANG), "zh-CN" (Windows); "" when none is set.
std::string UserLanguage();

}  // namespace platform

#endif  // QOR_PLATFORM_USER_LANGUAGE_H_
