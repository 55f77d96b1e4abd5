#ifndef QOR_ADAPTER_CLIENT_HANDLER_H_
#define QOR_ADAPTER_CLIENT_HANDLER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "adapter/keys.h"
#include "adapter/load_failure.h"
#include "adapter/line_budget.h"
#include "adapter/origin_policy.h"
#include "adapter/request_router.h"

namespace Qor {
namespace Adapter {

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

using RequestForwarderFunc = void (*)(std::string uid, std::string plugin_key, std::string action_key,
                                      std::u16string args);
using BytesForwarderFunc = void (*)(std::string name, std::string plugin_key, std::string action_key,
                                    std::vector<uint8_t> bytes);

// The gate of what pages ask for: the origin policy, parsed once, decides
// which documents get the bridge, which modules they may call, and their
// permissions and downloads; the router remembers who asked what. The
// life-cycle (BrowserEngine) calls it on the UI thread. It also keeps the
// design's key decision and the lines of a failed load.
class ClientHandler {
 public:
  ClientHandler(std::string exe_dir, std::string show_dev_tools, OriginPolicy policy)
      : exe_dir_(std::move(exe_dir)), show_dev_tools_(std::move(show_dev_tools)), policy_(std::move(policy)) {}

  void SetRequestForwarder(RequestForwarderFunc forwarder) { forwarder_ = forwarder; }
  void SetBytesForwarder(BytesForwarderFunc forwarder) { bytes_forwarder_ = forwarder; }

  // A "Request" from a page document of `origin`; true when it was passed on.
  // A page of an origin the policy does not allow, or asking for a module
  // its origin is not given, or with a uid longer than
  // RequestRouter::kMaxUidBytes, is refused with an error line and gets no answer.
  bool OnRequest(const std::string& uid, const std::string& plugin_key, const std::string& action_key,
                 std::u16string args, const std::string& origin, RequestSource source);
  // Whether a document of `origin` may send `what` (a message name) naming
  // `uid` and module `plugin_key`, as OnRequest judges; an error line when not.
  bool Admits(const std::string& uid, const std::string& plugin_key, const std::string& origin,
              const char* what) const;
  // A byte call the byte channel admitted, on to the core under `name`;
  // false when no core takes them.
  bool ForwardBytes(std::string name, std::string plugin_key, std::string action_key, std::vector<uint8_t> bytes);
  // Whether a page of `origin` may use `what` (a message name); an error line when not.
  bool AllowsPage(const std::string& origin, const char* what) const;
  // The same, without a line: whether a page of `origin` may hear from modules.
  bool MayUseBridge(const std::string& origin) const { return policy_.Allows(origin); }
  // The uid and asker of an answer the core delivers.
  RequestRouter::Route RouteAnswer(const std::string& core_uid) { return router_.Resolve(core_uid); }

  // A document of `origin` asks for `kind`: microphone and camera for
  // documents whose origin gets the bridge (the app's, which the engine
  // settings give media streams), anything else refused, without asking the
  // user; nothing is kept (each request is decided anew). A refusal is a
  // line within a budget.
  bool OnPermissionRequest(PermissionKind kind, const std::string& origin);

  // Whether a download may go on. Without the user's gesture only the app
  // may start one: an address whose origin gets the bridge, or the main
  // frame of a page that does, navigating away to a file. A foreign frame's
  // hidden iframes would otherwise start them in a burst. A refusal is a
  // line within a budget.
  bool OnDownloadRequest(const DownloadStart& start);

  // The design's three lines of a failed load, logged here (their source
  // tag is this file's), within a budget: a page may cause them in a loop.
  // True when the error page should be shown.
  bool OnLoadError(const LoadFailure& failure, const std::string& error_page_url);

  KeyAction OnKey(int key_code) const { return DecideKey(key_code, show_dev_tools_); }

  const OriginPolicy& policy() const { return policy_; }
  const std::string& exe_dir() const { return exe_dir_; }

 private:
  std::string exe_dir_;
  std::string show_dev_tools_;
  OriginPolicy policy_;
  RequestForwarderFunc forwarder_ = nullptr;
  BytesForwarderFunc bytes_forwarder_ = nullptr;
  RequestRouter router_;
  mutable LineBudget refusals_{"refused page messages"};  // a page may send them in a loop
  LineBudget refused_permissions_{"refused permission requests"};
  LineBudget failed_loads_{"failed loads"};
  LineBudget download_lines_{"download lines"};  // a page may start them in a loop
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_CLIENT_HANDLER_H_
