#ifndef QOR_PLATFORM_PROCESS_ENVIRONMENT_H_
#define QOR_PLATFORM_PROCESS_ENVIRONMENT_H_

#include <string>

namespace platform {

// A value in the process's environment, which the modules the program loads
// read too; "" when it is not set.
std::string ProcessValue(const char* name);
void SetProcessValue(const char* name, const std::string& value);

}  // namespace platform

#endif  // QOR_PLATFORM_PROCESS_ENVIRONMENT_H_
