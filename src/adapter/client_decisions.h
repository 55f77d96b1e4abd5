#ifndef QOR_ADAPTER_CLIENT_DECISIONS_H_
#define QOR_ADAPTER_CLIENT_DECISIONS_H_

#include <optional>
#include <string>
#include <vector>

// What the browser does, decided apart from any engine. Thread-safe.
namespace Qor {
namespace Adapter {

// Key codes as Windows names them; each engine maps its own to these.
constexpr int kKeyBackspace = 8;
constexpr int kKeyF5 = 116;
constexpr int kKeyF12 = 123;

// Before the page sees a key: true consumes it. Backspace outside a text
// field never navigates back.
bool ConsumeBeforePage(int key_code, bool is_key_down, bool focus_in_editable);

enum class KeyAction { kPass, kSwallow, kOpenDevTools };
// After the page: F12 opens the developer tools only when ShowDevTools is
// exactly "0"; F5 never reloads.
KeyAction DecideKey(int key_code, const std::string& show_dev_tools);

// What a page asks the user's permission for, as the bindings map their
// engine's kinds.
enum class PermissionKind { kMicrophone, kCamera, kOther };

// A download a page started, as the binding saw it.
struct DownloadStart {
  std::string address;        // what is downloaded
  bool user_gesture = false;  // the navigation came from a click or a key
  bool main_frame = false;    // a browser's top document navigated to it
  std::string top_page;       // that browser's top document's address
};

// A load that did not end in a document of its own, as the binding maps
// its engine's report.
struct LoadFailure {
  enum class Kind {
    kFailed,      // nothing came: the error page takes its place
    kAborted,     // another navigation or a download took over: the page stays
    kServerPage,  // the server answered with an error status and a page of its own: it stays
  };
  Kind kind = Kind::kFailed;
  int code = 0;
  std::string text;
  std::string url;  // the failed address as the engine gives it
};

// A failed load shows the error page, unless its page stays (aborted, or
// the server's own page), or the error page itself is what failed (no
// endless loop; addresses compared with their escapes decoded).
bool ShowErrorPageFor(const LoadFailure& failure, const std::string& error_page_url);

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

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_CLIENT_DECISIONS_H_
