#ifndef QOR_ADAPTER_EDGE_GUARD_H_
#define QOR_ADAPTER_EDGE_GUARD_H_

// The edges where C code calls ours (GLib and WebKit signals, the web
// extension's natives, COM): an exception must not unwind into C, so each
// runs its body through Guarded, which logs what it caught and answers
// `fallback`. And the UI thread, which the handlers of engine objects need.
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "adapter/debug_switches.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {

template <typename Result, typename Body>
Result Guarded(const char* where, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& error) {
    LOG(ERROR) << "【" << where << "】stopped by an exception: " << error.what();
  } catch (...) {
    LOG(ERROR) << "【" << where << "】stopped by an exception";
  }
  return fallback;
}

template <typename Body>
void Guarded(const char* where, Body&& body) noexcept {
  Guarded(where, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

// The thread the engine was started on. Handlers that must run on it check
// it at their top: a call from elsewhere is a threading bug, logged and not
// served; with QOR_DEBUG=fatal-thread-checks in the environment (the tests
// set it) it ends the process instead, so that no test passes over it.
class UiThread {
 public:
  static void Record() { id() = std::this_thread::get_id(); }
  static bool Check(const char* where) {
    if (std::this_thread::get_id() == id()) return true;
    LOG(ERROR) << "【" << where << "】called off the UI thread; ignored";
    if (DebugSwitches::Get().fatal_thread_checks) std::abort();
    return false;
  }

 private:
  static std::thread::id& id() {
    static std::thread::id recorded;
    return recorded;
  }
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_EDGE_GUARD_H_
