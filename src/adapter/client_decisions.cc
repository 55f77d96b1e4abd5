/*
 * Engine-independent decisions of the browser as plain functions with no shared state: how keys
 * are treated before and after the page sees them, whether a failed load shows the error page, how
 * a local path becomes a file: URL, and where the engine's files lie below the program's
 * directory.
 */
#include "adapter/client_decisions.h"

#include <cctype>
#include <cstring>

#include "base2/file_path.h"

namespace Qor {
namespace Adapter {

bool ConsumeBeforePage(int key_code, bool is_key_down, bool focus_in_editable) {
  // Only a key-down of Backspace is consumed, and only outside an editable field; its key-up and
  // every other key reach the page.
  return is_key_down && key_code == kKeyBackspace && !focus_in_editable;
}

KeyAction DecideKey(int key_code, const std::string& show_dev_tools) {
  // The comparison is exact: "1", "" or " 0" leave F12 to the page.
  if (key_code == kKeyF12 && show_dev_tools == "0") return KeyAction::kOpenDevTools;
  if (key_code == kKeyF5) return KeyAction::kSwallow;
  return KeyAction::kPass;
}

namespace {

// "%2F" and the like read back as bytes, so that two spellings of one address compare equal.
std::string Unescaped(const std::string& url) {
  std::string plain;
  for (size_t i = 0; i < url.size(); ++i) {
    // Two characters must follow the '%': in "a%2" the '%' sits at i = 1, i + 2 = 3 is not below
    // the size 3, so it is copied as it stands.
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
      // High nibble, then low nibble, in uppercase hex: a space becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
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
