#ifndef QOR_TESTS_SUPPORT_WAIT_UNTIL_H_
#define QOR_TESTS_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

// Asks `done` every 10 ms until it holds; false once `timeout_ms` has passed
// without it. For work another thread or process finishes in its own time.
inline bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace testsupport

#endif  // QOR_TESTS_SUPPORT_WAIT_UNTIL_H_
