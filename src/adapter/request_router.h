#ifndef QOR_ADAPTER_REQUEST_ROUTER_H_
#define QOR_ADAPTER_REQUEST_ROUTER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <unordered_map>
#include <string>
#include <utility>

namespace Qor {
namespace Adapter {

// Where a request came from: the browser (view) and the page document in it.
struct RequestSource {
  int browser = 0;
  uint64_t document = 0;
};

// Ties every answer to the request it answers. The core knows requests only
// by their uid, which a page chooses and two frames may share; so the uid the
// core carries is made unique per request ("\x1f<n>\x1f<uid>") and resolved
// back when the answer comes. A module's own message (EXEC_CALLBACK) carries
// a uid taken from its arguments and resolves to no source. <n> is random, so
// that page text (which a module may push back under any uid) cannot name a
// request of another document. UI thread only.
class RequestRouter {
 public:
  RequestRouter();
  std::string Track(const std::string& uid, RequestSource source);

  struct Route {
    std::string uid;
    std::optional<RequestSource> source;  // none: a module's own message
  };
  Route Resolve(const std::string& core_uid);

  size_t pending() const { return pending_.size(); }
  // Tags stay below 10^18, so that they read back as a 64-bit number.
  static constexpr uint64_t kTagLimit = 1000000000000000000ull;

  // Requests the core never answers (a module's synchronous actions) must
  // not pile up: beyond this many the oldest are forgotten.
  static constexpr size_t kMaxPending = 100000;
  // Nor hold more than this many bytes of uids (ClientHandler refuses a uid
  // longer than kMaxUidBytes).
  static constexpr size_t kMaxPendingBytes = 16 << 20;
  static constexpr size_t kMaxUidBytes = 4096;
  size_t pending_bytes() const { return pending_bytes_; }

 private:
  struct Pending {
    std::string uid;
    RequestSource source;
    uint64_t tag;
  };
  std::mt19937_64 random_;
  uint64_t next_ = 1;
  size_t pending_bytes_ = 0;
  std::map<uint64_t, Pending> pending_;  // by sequence: the oldest first
  std::unordered_map<uint64_t, uint64_t> sequence_of_;  // tag -> sequence
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_REQUEST_ROUTER_H_
