/*
 * Implements both limits. LineBudget counts lines and bytes per one-second window for one kind of
 * line, and asks the shared DailyLogCeiling for the bytes only once its own limits pass. Both hold
 * their own mutex, always taken budget first, then ceiling.
 */
#include "adapter/line_budget.h"

#include "platform/logging.h"

namespace Qor {
namespace Adapter {

DailyLogCeiling& DailyLogCeiling::ForProcess() {
  // Allocated once and never deleted, so no destructor runs for it at exit.
  static DailyLogCeiling* ceiling = new DailyLogCeiling;
  return *ceiling;
}

bool DailyLogCeiling::Allow(size_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  auto now = clock_();
  if (!started_ || now - day_ >= std::chrono::hours(24)) {
    started_ = true;
    day_ = now;
    written_ = 0;
    reached_ = false;
  }
  // After reached_ is set, even a 1-byte line is refused until 24 hours after the day's first
  // call.
  if (!reached_ && written_ + bytes <= kBytesPerDay) {
    written_ += bytes;
    return true;
  }
  if (!reached_) {  // then nothing more until the day is over
    reached_ = true;
    LOG(WARNING) << "【LineBudget】lines caused by pages reached " << (kBytesPerDay >> 20)
                 << " MiB in a day: the rest of the day's are left out";
  }
  return false;
}

bool LineBudget::Allow(size_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  auto now = clock_();
  if (now - second_ >= std::chrono::seconds(1)) {
    if (left_out_ > 0) LOG(WARNING) << "【LineBudget】" << left_out_ << " " << what_ << " left out";
    second_ = now;
    written_ = left_out_ = 0;
    bytes_ = 0;
  }
  // The second's first line may be long; later ones share what is left.
  bool fits = ++written_ <= kPerSecond && (written_ == 1 || bytes_ + bytes <= kBytesPerSecond);
  if (fits && ceiling_.Allow(bytes)) {
    bytes_ += bytes;
    return true;
  }
  ++left_out_;
  return false;
}

}  // namespace Adapter
}  // namespace Qor
