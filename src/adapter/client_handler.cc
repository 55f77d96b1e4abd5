/*
 * Gates what pages ask of the core through the origin policy. A request passes OnRequest only when
 * a forwarder is set and Admits agrees; Admits checks the origin, then the uid length, then the
 * module. The router swaps the page's uid for one it tracks, and RouteAnswer resolves that when
 * the answer comes back. Each refusal, permission, download and failed load writes its line only
 * while its LineBudget allows. The refusals budget is mutable, so the const checks can still spend
 * it.
 */
#include "adapter/client_handler.h"

#include <algorithm>
#include <utility>

#include "adapter/messages.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

bool ClientHandler::OnRequest(const std::string& uid, const std::string& plugin_key, const std::string& action_key,
                              std::u16string args, const std::string& origin, RequestSource source) {
  // The forwarder is tested first, so without a core a request is refused silently and no refusal
  // line is spent.
  if (!forwarder_ || !Admits(uid, plugin_key, origin, kRequestMessage)) return false;
  // The core sees what router_.Track returns for the page's uid and its source, not that uid
  // itself.
  forwarder_(router_.Track(uid, source), plugin_key, action_key, std::move(args));  // payloads can be large
  return true;
}

bool ClientHandler::Admits(const std::string& uid, const std::string& plugin_key, const std::string& origin,
                           const char* what) const {
  // The origin is checked first: a page of a refused origin gets one line about its origin,
  // whatever its uid or module.
  if (!AllowsPage(origin, what)) return false;
  // A uid of exactly kMaxUidBytes still passes.
  if (uid.size() > RequestRouter::kMaxUidBytes) {
    // The budget only limits the line: the request is refused whether or not the line is written.
    if (refusals_.Allow())
      LOG(ERROR) << "【ClientHandler::OnRequest】refused a request whose uid is " << uid.size() << " bytes long (at most "
                 << RequestRouter::kMaxUidBytes << ") from a page of \"" << origin << "\"";
    return false;
  }
  if (!policy_.AllowsModule(origin, plugin_key)) {
    if (refusals_.Allow())
      LOG(ERROR) << "【ClientHandler::OnRequest】refused a request for module \"" << plugin_key << "\" from a page of \""
                 << origin << "\", which BridgeOrigins does not give that module";
    return false;
  }
  return true;
}

bool ClientHandler::ForwardBytes(std::string name, std::string plugin_key, std::string action_key,
                                 std::vector<uint8_t> bytes) {
  if (!bytes_forwarder_) return false;
  bytes_forwarder_(std::move(name), std::move(plugin_key), std::move(action_key), std::move(bytes));
  return true;
}

bool ClientHandler::AllowsPage(const std::string& origin, const char* what) const {
  if (policy_.Allows(origin)) return true;
  if (refusals_.Allow())
    LOG(ERROR) << "【ClientHandler::AllowsPage】refused " << what << " from a page of "
               << (origin.empty() ? "an opaque origin" : "\"" + origin + "\"") << ", which BridgeOrigins does not allow";
  return false;
}

bool ClientHandler::OnPermissionRequest(PermissionKind kind, const std::string& origin) {
  bool media = kind == PermissionKind::kMicrophone || kind == PermissionKind::kCamera;
  // Only the microphone and camera can be granted, and only to an allowed origin; kOther is
  // refused even there.
  if (media && policy_.Allows(origin)) return true;
  if (refused_permissions_.Allow()) {
    LOG(WARNING) << "【ClientHandler::OnPermissionRequest】refused "
                 << (kind == PermissionKind::kMicrophone ? "the microphone"
                     : kind == PermissionKind::kCamera   ? "the camera"
                                                         : "a permission")
                 << " to a page of " << (origin.empty() ? "an opaque origin" : "\"" + origin + "\"")
                 << (media ? ", which does not get the bridge" : ": only the app's pages get the microphone and camera");
  }
  return false;
}

bool ClientHandler::OnDownloadRequest(const DownloadStart& start) {
  // Any one of three suffices: a gesture, an address of an allowed origin, or a main-frame
  // navigation away from an allowed top page. A foreign page's hidden iframe fetching a foreign
  // address without a gesture gets false.
  bool allowed = start.user_gesture || policy_.Allows(OriginOf(start.address)) ||
                 (start.main_frame && policy_.Allows(OriginOf(start.top_page)));
  // Addresses can be long: the start of one says enough.
  constexpr size_t kShown = 200;
  // The budget is charged for the bytes shown plus 128: a 500-byte address costs 328.
  if (download_lines_.Allow(std::min(start.address.size(), kShown) + 128)) {
    // An address of exactly 200 bytes is shown whole, without the ellipsis.
    std::string shown = start.address.substr(0, kShown) + (start.address.size() > kShown ? "…" : "");
    if (allowed)
      LOG(INFO) << "【ClientHandler::OnDownloadRequest】a download starts: " << shown;
    else
      LOG(WARNING) << "【ClientHandler::OnDownloadRequest】refused a download without the user's gesture from a page "
                      "that does not get the bridge: "
                   << shown;
  }
  return allowed;
}

bool ClientHandler::OnLoadError(const LoadFailure& failure, const std::string& error_page_url) {
  // A page may make frames that fail to load, with long addresses, in a loop.
  if (failed_loads_.Allow(failure.text.size() + failure.url.size() + 64)) {
    LOG(INFO) << "ErrorCode:" << failure.code;
    LOG(INFO) << "errorText:" << failure.text;
    LOG(INFO) << "failedUrl:" << failure.url;
  }
  // The decision does not depend on the budget: a failure whose lines were dropped still shows the
  // error page.
  return ShowErrorPageFor(failure, error_page_url);
}

}  // namespace Adapter
}  // namespace Qor
