/*
 * Keeps the byte channel's tickets and waiting replies, and reads and labels the bodies that pass
 * through it. Issue stores a grant under a ticket built from two GUID texts, dropping the oldest
 * once kMaxTickets are held. Redeem takes the ticket from the address's tail and spends it before
 * checking its age and origin. Await and Take pair a reply with a "bytes:<n>" name until the
 * core's answer arrives.
 */
#include "adapter/byte_channel.h"

#include <utility>

#include "platform/guid.h"

namespace Qor {
namespace Adapter {
namespace {

bool OriginFits(const std::string& granted, const std::string& header) {
  if (header == granted) return true;
  // A missing or "null" Origin header fits only a "file" or empty grant, so an opaque request
  // cannot use another site's ticket.
  return (header.empty() || header == "null") && (granted == "file" || granted.empty());
}

}  // namespace

std::vector<uint8_t> ReadBytesBody(std::optional<uint64_t> declared, size_t limit,
                                   const std::function<size_t(uint8_t* into, size_t room)>& read) {
  constexpr size_t kStep = size_t{1} << 20;
  std::vector<uint8_t> body;
  // Example: declared 10, limit 100 gives a first step of 11; a 10-byte read returns fewer than
  // asked and ends in one allocation. The spare byte shows a body longer than declared.
  size_t step = declared && *declared <= limit ? static_cast<size_t>(*declared) + 1 : kStep;
  while (body.size() <= limit) {
    size_t at = body.size();
    body.resize(at + step);
    size_t got = read(body.data() + at, step);
    body.resize(at + got);
    if (got < step) break;
    step = kStep;
  }
  return body;
}

std::vector<std::pair<const char*, const char*>> BytesResponseHeaders(BytesStatus status) {
  return {{"Content-Type", status == BytesStatus::kAnswered ? "application/octet-stream" : "text/plain; charset=utf-8"},
          {"Access-Control-Allow-Origin", "*"},
          {"Cache-Control", "no-store"}};
}

std::string ByteChannel::Issue(Grant grant, Clock::time_point now) {
  // Two GUIDs: 244 random bits.
  std::string ticket = platform::NewGuidText();
  std::string more = platform::NewGuidText();
  if (ticket.empty() || more.empty()) return "";
  ticket += more;
  // tickets_ and issued_ shrink together, oldest first, so both keep the same tickets.
  while (issued_.size() >= kMaxTickets) {
    tickets_.erase(issued_.front());
    issued_.pop_front();
  }
  tickets_[ticket] = Ticket{std::move(grant), now + kTicketLife};
  issued_.push_back(ticket);
  return ticket;
}

std::optional<ByteChannel::Grant> ByteChannel::Redeem(const std::string& url, const std::string& origin_header,
                                                      Clock::time_point now) {
  const std::string prefix = kBytesAddress;
  if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string ticket = url.substr(prefix.size());
  auto found = tickets_.find(ticket);
  if (found == tickets_.end()) return std::nullopt;
  Ticket kept = std::move(found->second);
  tickets_.erase(found);  // once, whatever follows
  for (auto it = issued_.begin(); it != issued_.end(); ++it) {
    if (*it == ticket) {
      issued_.erase(it);
      break;
    }
  }
  // The ticket is already erased, so a late or wrong-origin try still spends it.
  if (now > kept.expires || !OriginFits(kept.grant.origin, origin_header)) return std::nullopt;
  return std::move(kept.grant);
}

std::string ByteChannel::Await(Reply reply) {
  std::string name = "bytes:" + std::to_string(next_reply_++);
  replies_[name] = std::move(reply);
  return name;
}

ByteChannel::Reply ByteChannel::Take(const std::string& name) {
  auto found = replies_.find(name);
  if (found == replies_.end()) return nullptr;
  Reply reply = std::move(found->second);
  replies_.erase(found);
  return reply;
}

}  // namespace Adapter
}  // namespace Qor
