#ifndef QOR_CORE_MODULE_GATE_H_
#define QOR_CORE_MODULE_GATE_H_

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/as_task.h"

namespace Qor {
namespace Core {

// Hands tasks to the thread pool, at most kMaxCallsPerModule at a time for
// one module; further calls for it wait here, not on a pool thread, so a
// module whose calls never return can hold only its share of the pool and
// every other module is still served. At most kMaxWaitingPerModule calls
// wait for one module: a page cannot make the host keep an unbounded queue.
// A warning line marks the moment a module's share, its queue or the whole
// pool is taken. Thread-safe.
class ModuleGate {
 public:
  static constexpr size_t kMaxCallsPerModule = 32;
  static constexpr size_t kMaxWaitingPerModule = 10000;

  explicit ModuleGate(size_t pool_capacity) : pool_capacity_(pool_capacity) {}

  // Runs `task` on the pool when `module` (its path) has room, or keeps it
  // waiting; false when the module's queue is full or the pool refused it
  // (the task is then dropped, and the caller answers for it).
  bool Submit(const std::string& module, std::unique_ptr<base::AsTask> task);

 private:
  struct Calls {
    size_t running = 0;
    std::deque<std::unique_ptr<base::AsTask>> waiting;
    bool full_logged = false;  // since the queue was last below its bound
  };
  struct Gated;

  bool Start(const std::string& module, std::unique_ptr<base::AsTask> task);
  void Finished(const std::string& module);
  static void Run(void* gated);

  const size_t pool_capacity_;
  std::mutex lock_;
  std::map<std::string, Calls> calls_;
  size_t running_ = 0;
};

}  // namespace Core
}  // namespace Qor

#endif  // QOR_CORE_MODULE_GATE_H_
