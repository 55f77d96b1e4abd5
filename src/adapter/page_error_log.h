#ifndef QOR_ADAPTER_PAGE_ERROR_LOG_H_
#define QOR_ADAPTER_PAGE_ERROR_LOG_H_

// A page's console errors and uncaught exceptions, written to the log for
// the app's developer, whatever the engine. A page can make them as fast
// as it likes: at most kPerSecond lines a second, each cut at 1 KiB, the
// rest counted in one line. One thread (the engine's).
#include <chrono>
#include <string>

namespace Qor {
namespace Adapter {

class PageErrorLog {
 public:
  static constexpr int kPerSecond = 50;

  void Write(const std::string& text, const std::string& source, int line);

 private:
  std::chrono::steady_clock::time_point second_;
  int written_ = 0;
  int left_out_ = 0;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_PAGE_ERROR_LOG_H_
