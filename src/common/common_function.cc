#include "common/common_function.h"

#include "base2/text_convert.h"
#include "common/plugin_identity.h"
#include "platform/logging.h"
#include "platform/system_text.h"

namespace commonFunction {

// A failure in the system conversion becomes a logged error and an empty string instead of an
// exception.
std::string U2G(const std::string& utf8) {
  try {
    return platform::Utf8ToSystem(utf8);
  } catch (...) {
    LOG(ERROR) << qor_plugin::kVersionTag << "commonFunction::U2G() error.";
    return std::string();
  }
}

}  // namespace commonFunction
