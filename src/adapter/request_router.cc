/*
 * Track gives each request a fresh random tag and a growing sequence number. Resolve looks the tag
 * up and returns the request's uid and source, forgetting the request.
 */
#include "adapter/request_router.h"

namespace Qor {
namespace Adapter {

namespace {
constexpr char kMark = '\x1f';
}  // namespace

RequestRouter::RequestRouter() : random_(std::random_device{}()) {}

std::string RequestRouter::Track(const std::string& uid, RequestSource source) {
  uint64_t tag;
  do {
    // Redrawn until unused; the modulo keeps the tag to at most 18 digits.
    tag = random_() % kTagLimit;
  } while (sequence_of_.count(tag));
  uint64_t sequence = next_++;
  pending_[sequence] = {uid, source, tag};
  sequence_of_[tag] = sequence;
  pending_bytes_ += uid.size();
  // Eviction runs oldest first by sequence; an evicted request's answer later resolves with no
  // source.
  while (pending_.size() > kMaxPending || pending_bytes_ > kMaxPendingBytes) {
    pending_bytes_ -= pending_.begin()->second.uid.size();
    sequence_of_.erase(pending_.begin()->second.tag);
    pending_.erase(pending_.begin());
  }
  return kMark + std::to_string(tag) + kMark + uid;
}

RequestRouter::Route RequestRouter::Resolve(const std::string& core_uid) {
  size_t end = core_uid.size() > 1 && core_uid[0] == kMark ? core_uid.find(kMark, 1) : std::string::npos;
  // Only digits, 1 to 18 of them, so stoull cannot throw: "\x1f42\x1fa" gives end 3, tag 42 and
  // uid "a".
  if (end != std::string::npos && end > 1 && end <= 19 && core_uid.find_first_not_of("0123456789", 1) == end) {
    auto sequence = sequence_of_.find(std::stoull(core_uid.substr(1, end - 1)));
    auto found = sequence == sequence_of_.end() ? pending_.end() : pending_.find(sequence->second);
    // The uid must match too: a page could ask a module to push to a uid
    // that looks like another request's.
    if (found != pending_.end() && found->second.uid == core_uid.substr(end + 1)) {
      Route route{found->second.uid, found->second.source};
      pending_bytes_ -= found->second.uid.size();
      sequence_of_.erase(sequence);
      pending_.erase(found);
      return route;
    }
  }
  return Route{core_uid, std::nullopt};
}

}  // namespace Adapter
}  // namespace Qor
