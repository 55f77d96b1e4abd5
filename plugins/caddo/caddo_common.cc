#include "caddo_common.h"

#include "base2/common_function.h"
#include "base2/logging.h"
#include "base2/text_convert.h"
#include "common/plugin_identity.h"
#include "common/qor_core_plugin.h"

namespace caddo {

const char kActionPrefix[] = "【caddo::PlnOnProcessMessage】";

void Log(const std::string& utf8) { LOG(INFO) << qor_plugin::kVersionTag << utf8; }

std::string Shown(const std::string& system_text) { return base2::SystemToUtf8(system_text); }

std::string Masked(const std::string& secret) {
  return "<hidden, " + std::to_string(secret.size()) + " bytes>";
}

std::optional<std::string> ReadMember(const PlnChar* args, const char* name) {
  std::optional<std::string> value = qor_plugin::ReadArgsMember(args, name);
  if (!value) return std::nullopt;
  return commonFunction::U2G(*value);
}

std::string TrimSpaces(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace caddo
