#ifndef QOR_ADAPTER_WEBVIEW2_PAGE_MESSAGES_H_
#define QOR_ADAPTER_WEBVIEW2_PAGE_MESSAGES_H_

// What the page side (webview2_transport.js) and the WebView2 binding say to each
// other, as JSON web messages. No engine here: the binding passes texts in
// and out, and the tests read them on any platform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "adapter/origin_policy.h"

namespace Qor {
namespace Adapter {

// A page's message, as the script sends it. The sender's document number
// (a hexadecimal text of at most 13 digits) reads as a number above 0; a
// page error has none. A request, a byte call's and an open-file message carry the run's
// key, which only the script of a document given the bridge holds: a raw
// chrome.webview message, or one from a sandboxed frame (whose address is
// allowed but whose origin is not), lacks it.
struct PageMessage {
  // kReady: the script runs in a top document (whatever its origin), so
  // the host knows the page side started there.
  // kBytesTicket: a byte call's ticket is asked for (uid, plugin, action).
  enum class Kind { kRequest, kOpenFile, kPageError, kReady, kBytesTicket };
  Kind kind = Kind::kRequest;
  uint64_t document = 0;
  std::string key;
  std::string uid, plugin, action, args;
  std::string text, source;  // a page error's
  int line = 0;
};

// Whether a page's message, as the runtime gives it (JSON, UTF-16), is
// worth converting and parsing. Any document may post anything, of any size,
// and each copy of a large text is a large block in a 32-bit program: a
// message is refused by its length, and a request or open-file message
// without the run's key at its head (where the page script puts it) before
// it is converted or parsed.
enum class PageMessageScreen { kParse, kTooLarge, kWithoutKey };
constexpr size_t kMaxPageMessageUnits = size_t{64} << 20;
PageMessageScreen ScreenPageMessage(std::u16string_view json, const std::string& key,
                                    size_t max_units = kMaxPageMessageUnits);

// Nothing for a text that is not one of the script's messages (a page can
// post anything through chrome.webview).
std::optional<PageMessage> ParsePageMessage(const std::string& json);

// An answer for `document` (0: a module's own message, for the main frame's
// document), as JSON for PostWebMessageAsJson.
std::string ResponseMessage(uint64_t document, const std::string& uid, const std::string& text);

// The script added to every document: the page side (page_bridge.js)
// through WebView2's transport, given the allowed origins, the program's
// folder, the page configuration (none: getAppConfig answers undefined) and
// the run's key. Only documents the
// policy allows install the bridge, and only they can use those values.
// With `log_page_errors` every document reports its errors.
std::string PageBridgeScript(const OriginPolicy& policy, const std::string& exe_dir,
                             const std::optional<std::string>& app_config, const std::string& key,
                             bool log_page_errors = true);

// The script that shows the error page in a frame whose load of
// `failed_url` failed: the page's file: address where the frame may go to
// one (a file: document), else the page itself as a data: address (an
// http(s) frame cannot navigate to a file: address).
std::string FrameErrorPageScript(const std::string& failed_url, const std::string& error_page_url,
                                 const std::string& error_page_html);

// `text` as a script string literal.
std::string ScriptString(const std::string& text);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_PAGE_MESSAGES_H_
