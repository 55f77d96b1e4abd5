#ifndef QOR_ADAPTER_ENGINE_SETTINGS_H_
#define QOR_ADAPTER_ENGINE_SETTINGS_H_

#include <string>

// The browser's settings and the program's own pages, whatever the engine.
namespace Qor {
namespace Adapter {

// `path` (UTF-8, "C:\\dir\\page.html" or "/dir/page.html") as a file: URL,
// bytes outside the unreserved set percent-encoded.
std::string FileUrlOf(const std::string& path);

// The engine settings of the browser, whatever the engine.
struct EngineSettings {
  std::string cache_dir;  // <exe>/temp/cache, cookies kept there too
  std::string log_file;   // <exe>/logs/cef.log
  std::string locale = "zh-CN";
  bool persist_session_cookies = true;
  bool ignore_certificate_errors = true;
  bool use_proxy = false;
  bool file_access_from_file_urls = true;
  bool universal_access_from_file_urls = true;
  bool javascript_access_clipboard = true;
  bool local_storage = true;
  bool media_stream = true;
  std::string bridge_origins;  // shell.ini's BridgeOrigins
  std::string home_url;        // shell.ini's URL (UTF-8), whose origin is the default
  bool log_page_errors = true; // pages' console errors and uncaught exceptions go to the log
  // Started with --automation: a WebDriver (WebKitWebDriver) may drive the
  // main view. Off otherwise: no automation session is ever answered.
  bool automation = false;
  // Started with --console: the pages' console messages, every level, on
  // standard error and in the log.
  bool page_console = false;
};

EngineSettings SettingsFor(const std::string& exe_dir);

// "packages/defaultpage/loaderror.html" below `exe_dir`.
std::string ErrorPagePath(const std::string& exe_dir);
// That page's text, at most 1 MiB of it ("" when it cannot be read).
std::string ErrorPageHtml(const std::string& exe_dir);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_ENGINE_SETTINGS_H_
