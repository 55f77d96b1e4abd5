#include "adapter/request_router.h"

namespace Qor {
namespace Adapter {

namespace {
constexpr char kMark = '\x1f';
}  // namespace

std::string RequestRouter::Track(const std::string& uid, RequestSource source) {
  uint64_t id = next_++;
  pending_[id] = {uid, source};
  if (pending_.size() > kMaxPending) pending_.erase(pending_.begin());
  return kMark + std::to_string(id) + kMark + uid;
}

RequestRouter::Route RequestRouter::Resolve(const std::string& core_uid) {
  size_t end = core_uid.size() > 1 && core_uid[0] == kMark ? core_uid.find(kMark, 1) : std::string::npos;
  if (end != std::string::npos && end > 1 && end <= 19 && core_uid.find_first_not_of("0123456789", 1) == end) {
    auto found = pending_.find(std::stoull(core_uid.substr(1, end - 1)));
    // The uid must match too: a page could ask a module to push to a uid
    // that looks like another request's.
    if (found != pending_.end() && found->second.first == core_uid.substr(end + 1)) {
      Route route{found->second.first, found->second.second};
      pending_.erase(found);
      return route;
    }
  }
  return Route{core_uid, std::nullopt};
}

}  // namespace Adapter
}  // namespace Qor
