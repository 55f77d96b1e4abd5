#ifndef QOR_ADAPTER_LINE_BUDGET_H_
#define QOR_ADAPTER_LINE_BUDGET_H_

// Log lines a page can cause (its errors, its refused messages, its failed
// loads) come as fast and as long as the page likes. Of each kind at most
// kPerSecond lines and kBytesPerSecond bytes a second are written, the rest
// counted in one line when the next second's first is written; and all
// kinds of a process together write at most kBytesPerDay bytes a day, with
// one line when that ceiling is reached. Thread-safe.
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace Qor {
namespace Adapter {

using BudgetClock = std::function<std::chrono::steady_clock::time_point()>;

// What every kind of page-caused line of a process writes in a day.
class DailyLogCeiling {
 public:
  static constexpr size_t kBytesPerDay = 8u << 20;

  explicit DailyLogCeiling(BudgetClock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}
  static DailyLogCeiling& ForProcess();

  // Whether `bytes` more may be written today.
  bool Allow(size_t bytes);

 private:
  std::mutex lock_;
  BudgetClock clock_;
  std::chrono::steady_clock::time_point day_;
  bool started_ = false;
  size_t written_ = 0;
  bool reached_ = false;
};

class LineBudget {
 public:
  static constexpr int kPerSecond = 50;
  static constexpr size_t kBytesPerSecond = 16u << 10;
  static constexpr size_t kTypicalLine = 256;

  // `what` names the lines in the count ("page errors").
  explicit LineBudget(std::string what, DailyLogCeiling& ceiling = DailyLogCeiling::ForProcess(),
                      BudgetClock clock = std::chrono::steady_clock::now)
      : what_(std::move(what)), ceiling_(ceiling), clock_(std::move(clock)) {}

  // Whether the next line, of about `bytes` bytes, may be written.
  bool Allow(size_t bytes = kTypicalLine);

 private:
  std::mutex lock_;
  std::string what_;
  DailyLogCeiling& ceiling_;
  BudgetClock clock_;
  std::chrono::steady_clock::time_point second_;
  int written_ = 0;
  size_t bytes_ = 0;
  int left_out_ = 0;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_LINE_BUDGET_H_
