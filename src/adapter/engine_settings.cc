/*
 * Builds the engine's settings and the paths below the program's directory, turns a local path
 * into a file: URL, and reads the error page's text for engines that load it as a string.
 */
#include "adapter/engine_settings.h"

#include <filesystem>
#include <fstream>

#include <cctype>
#include <cstring>

#include "base2/file_path.h"

namespace Qor {
namespace Adapter {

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

EngineSettings SettingsFor(const std::string& exe_dir) {
  EngineSettings settings;
  settings.cache_dir = base2::JoinPath(base2::JoinPath(exe_dir, "temp"), "cache");
  settings.log_file = base2::JoinPath(base2::JoinPath(exe_dir, "logs"), "cef.log");
  return settings;
}

std::string ErrorPagePath(const std::string& exe_dir) {
  return base2::JoinPath(base2::JoinPath(base2::JoinPath(exe_dir, "packages"), "defaultpage"), "loaderror.html");
}

std::string ErrorPageHtml(const std::string& exe_dir) {
  // u8path reads the joined path as UTF-8, so a directory with non-ASCII characters opens as well.
  std::ifstream file(std::filesystem::u8path(ErrorPagePath(exe_dir)), std::ios::binary);
  // The read fills a 1 MiB buffer at most once: a longer file is cut there, and a missing one
  // gives a count of zero and so "".
  std::string html(1 << 20, '\0');
  file.read(html.data(), static_cast<std::streamsize>(html.size()));
  html.resize(static_cast<size_t>(file.gcount()));
  return html;
}

}  // namespace Adapter
}  // namespace Qor
