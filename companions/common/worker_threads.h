#ifndef QOR_COMPANIONS_COMMON_WORKER_THREADS_H_
#define QOR_COMPANIONS_COMMON_WORKER_THREADS_H_

#include <system_error>
#include <thread>
#include <vector>

namespace companion {

// Runs `work` on the calling thread and on up to `count` - 1 helpers, and
// waits for all of them. `work` takes its items from a shared queue, so
// fewer threads only take longer: a helper the system refuses to start
// (std::system_error) is done without, never a reason to end the process.
template <typename Work>
void RunOnThreads(unsigned count, const Work& work) {
  std::vector<std::thread> helpers;
  for (unsigned i = 1; i < count; ++i) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace companion

#endif  // QOR_COMPANIONS_COMMON_WORKER_THREADS_H_
