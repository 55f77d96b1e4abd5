#ifndef QOR_ADAPTER_BYTE_CHANNEL_H_
#define QOR_ADAPTER_BYTE_CHANNEL_H_

// The byte channel's rules, whatever the engine. A page's bytes reach a
// module without text: the document asks for a ticket over the bridge's
// messages (judged as a request is: its origin, the module it names), and
// the one request to the channel's address that brings the ticket carries
// the bytes up; the module's answer is that request's response. The engine
// sets the request's Origin header, which no page can; a ticket is used
// once, lives kTicketLife and fits the origin it was given to. UI thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace Adapter {

// The custom scheme that carries the bytes, and the address a ticket follows.
constexpr char kBytesScheme[] = "qorbytes";
constexpr char kBytesAddress[] = "qorbytes://call/";

// How a byte request ended, as its response's HTTP status says.
enum class BytesStatus : int {
  kAnswered = 200,
  kRefused = 403,    // no such ticket, used, expired, or another origin's
  kTooLarge = 413,   // more than PLN_MAX_BYTES_REQUEST
  kFailed = 500,     // the module failed or could not be called; the body says why
};

// A request's body from an engine's stream: `read(into, room)` fills at most
// `room` bytes and says how many (fewer: the end). Read into room for its
// `declared` size and a byte more where the engine tells it (no copy as it
// grows), then in steps of 1 MiB, never more than a step past `limit`: a
// body the life-cycle refuses costs no more memory than that.
std::vector<uint8_t> ReadBytesBody(std::optional<uint64_t> declared, size_t limit,
                                   const std::function<size_t(uint8_t* into, size_t room)>& read);

// The response's headers for `status`: its content type, and the answer
// readable by the page that fetched it whatever its origin ("null" for
// file: pages), since the ticket decided who may have it.
std::vector<std::pair<const char*, const char*>> BytesResponseHeaders(BytesStatus status);

class ByteChannel {
 public:
  using Clock = std::chrono::steady_clock;
  struct Grant {
    std::string origin;  // of the document that asked ("file" for file: pages)
    std::string plugin;
    std::string action;
  };
  using Reply = std::function<void(BytesStatus status, std::vector<uint8_t> body)>;

  static constexpr std::chrono::seconds kTicketLife{30};
  static constexpr size_t kMaxTickets = 64;  // the oldest unused goes first

  // A new ticket for `grant`; "" when no random text could be made.
  std::string Issue(Grant grant, Clock::time_point now);
  // The grant of the ticket that `url` names, used up, when it is known,
  // alive, and `origin_header` (the request's Origin, "" without one) fits
  // the grant's origin: the same origin, or "null" or none for a file: page's
  // (engines send "null" for those) or an opaque document's.
  std::optional<Grant> Redeem(const std::string& url, const std::string& origin_header, Clock::time_point now);

  // Keeps `reply` until the core answers; the name the answer comes back under.
  std::string Await(Reply reply);
  // The reply waiting under `name` (null when none), no longer kept.
  Reply Take(const std::string& name);

 private:
  struct Ticket {
    Grant grant;
    Clock::time_point expires;
  };
  std::map<std::string, Ticket> tickets_;
  std::deque<std::string> issued_;  // in the order issued
  std::map<std::string, Reply> replies_;
  uint64_t next_reply_ = 1;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_BYTE_CHANNEL_H_
