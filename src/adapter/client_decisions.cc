#include "adapter/client_decisions.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base2/file_path.h"
#include "base2/json_util.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

bool ConsumeBeforePage(int key_code, bool is_key_down, bool focus_in_editable) {
  return is_key_down && key_code == kKeyBackspace && !focus_in_editable;
}

KeyAction DecideKey(int key_code, const std::string& show_dev_tools) {
  if (key_code == kKeyF12 && show_dev_tools == "0") return KeyAction::kOpenDevTools;
  if (key_code == kKeyF5) return KeyAction::kSwallow;
  return KeyAction::kPass;
}

namespace {

// "%2F" and the like read back as bytes, so that two spellings of one address compare equal.
std::string Unescaped(const std::string& url) {
  std::string plain;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      plain += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      plain += url[i];
    }
  }
  return plain;
}

}  // namespace

bool ShowErrorPageFor(const LoadFailure& failure, const std::string& error_page_url) {
  if (failure.kind != LoadFailure::Kind::kFailed) return false;
  return Unescaped(failure.url) != Unescaped(error_page_url);
}

std::string FileUrlOf(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  if (path.empty() || path[0] != '/') url += "/";
  for (unsigned char c : path) {
    if (c == '\\') {
      url += '/';
    } else if (std::isalnum(c) || std::strchr("-._~/:", c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::optional<std::string> MergedAppConfig(const std::string& exe_dir, const std::string& startup_options) {
  std::ifstream file(base2::JoinPath(base2::JoinPath(exe_dir, "packages"), "app.json"), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text_a = bytes.str();
  if (text_a.compare(0, 3, "\xEF\xBB\xBF") == 0) text_a.erase(0, 3);

  auto parse = [](const std::string& text) {
    base2::Json value = base2::ParseJson(text);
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

EngineSettings SettingsFor(const std::string& exe_dir) {
  EngineSettings settings;
  settings.cache_dir = base2::JoinPath(base2::JoinPath(exe_dir, "temp"), "cache");
  settings.log_file = base2::JoinPath(base2::JoinPath(exe_dir, "logs"), "cef.log");
  return settings;
}

std::string ErrorPagePath(const std::string& exe_dir) {
  return base2::JoinPath(base2::JoinPath(base2::JoinPath(exe_dir, "packages"), "defaultpage"), "loaderror.html");
}

}  // namespace Adapter
}  // namespace Qor
