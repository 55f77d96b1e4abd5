#ifndef QOR_ADAPTER_LINE_BUDGET_H_
#define QOR_ADAPTER_LINE_BUDGET_H_

// Log lines a page can cause (its errors, its refused messages) come as fast
// as the page likes: at most kPerSecond lines of a kind a second are
// written, and the rest are counted in one line when the next second's
// first is. Thread-safe.
#include <chrono>
#include <mutex>
#include <string>

namespace Qor {
namespace Adapter {

class LineBudget {
 public:
  static constexpr int kPerSecond = 50;

  // `what` names the lines in the count ("page errors").
  explicit LineBudget(std::string what) : what_(std::move(what)) {}

  // Whether the next line may be written.
  bool Allow();

 private:
  std::mutex lock_;
  std::string what_;
  std::chrono::steady_clock::time_point second_;
  int written_ = 0;
  int left_out_ = 0;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_LINE_BUDGET_H_
