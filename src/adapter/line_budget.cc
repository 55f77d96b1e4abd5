#include "adapter/line_budget.h"

#include "platform/logging.h"

namespace Qor {
namespace Adapter {

bool LineBudget::Allow() {
  std::lock_guard<std::mutex> hold(lock_);
  auto now = std::chrono::steady_clock::now();
  if (now - second_ >= std::chrono::seconds(1)) {
    if (left_out_ > 0) LOG(WARNING) << "【LineBudget】" << left_out_ << " " << what_ << " left out";
    second_ = now;
    written_ = left_out_ = 0;
  }
  if (++written_ <= kPerSecond) return true;
  ++left_out_;
  return false;
}

}  // namespace Adapter
}  // namespace Qor
