/*
 * Builds what the page side of the bridge receives at start. AppConfigAtStart checks that
 * packages/app.json exists before MergedAppConfig reads it. MergedAppConfig parses the file and
 * the start-up options and writes their deep merge back as compact JSON text. PageScriptConfig
 * then packs that text with the origin policy, the program folder and the byte channel's address
 * and limit into one JSON object.
 */
#include "adapter/page_script_config.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "adapter/byte_channel.h"
#include "base2/file_path.h"
#include "common/pln_interface.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

std::optional<std::string> MergedAppConfig(const std::string& exe_dir, const std::string& startup_options) {
  std::ifstream file(base2::JoinPath(base2::JoinPath(exe_dir, "packages"), "app.json"), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text_a = bytes.str();
  // compare with position 0 never throws, so an empty or short file just fails to match.
  if (text_a.compare(0, 3, "\xEF\xBB\xBF") == 0) text_a.erase(0, 3);

  auto parse = [](const std::string& text) {
    base2::Json value = base2::ParseJson(text);
    // A failed parse is reported as a depth refusal only when the nesting limit is what it broke;
    // other syntax errors get just the check line below.
    if (value.is_discarded() && !base2::JsonNestingWithinLimit(text))
      LOG(WARNING) << "configuration nested deeper than " << base2::kMaxJsonDepth << " levels refused";
    return value;
  };
  base2::Json root_a = parse(text_a);
  base2::Json root_b = parse(startup_options);
  if (root_a.is_discarded()) LOG(FATAL) << "Check failed: root_A. ";
  if (root_b.is_discarded()) LOG(FATAL) << "Check failed: root_B. ";
  if (!root_a.is_discarded() && !root_a.is_object()) LOG(FATAL) << "Check failed: dict_val_A. ";
  if (!root_b.is_discarded() && !root_b.is_object()) LOG(FATAL) << "Check failed: dict_val_B. ";
  if (!root_a.is_object() || !root_b.is_object()) return std::nullopt;
  base2::DeepMerge(root_a, root_b);
  return base2::WriteJson(root_a);
}

std::optional<std::string> AppConfigAtStart(const std::string& exe_dir, const std::string& startup_options) {
  std::error_code ignored;
  std::string app_json = base2::JoinPath(base2::JoinPath(exe_dir, "packages"), "app.json");
  // An error from the existence check counts as no file.
  if (!std::filesystem::exists(std::filesystem::u8path(app_json), ignored)) {
    LOG(INFO) << "【AppConfigAtStart】no packages/app.json: getAppConfig answers undefined";
    return std::nullopt;
  }
  return MergedAppConfig(exe_dir, startup_options);
}

base2::Json PageScriptConfig(const OriginPolicy& policy, const std::string& exe_dir,
                             const std::optional<std::string>& app_config) {
  base2::Json config;
  config["origins"] = policy.everyone() ? base2::Json("*") : base2::Json(policy.AllowedOrigins());
  config["exePath"] = exe_dir;
  // The configuration goes to the page as a JSON string holding the text, not as a parsed object.
  config["appConfig"] = app_config ? base2::Json(*app_config) : base2::Json(nullptr);
  config["bytesUrl"] = kBytesAddress;
  config["maxBytes"] = PLN_MAX_BYTES_REQUEST;
  return config;
}

}  // namespace Adapter
}  // namespace Qor
