/*
 * Admits tasks to the thread pool one module at a time. Submit either counts a call as running and
 * starts it, or parks it in that module's queue once kMaxCallsPerModule are running. Start wraps
 * the task in a heap Gated, which the pool thread's Run takes over; Run executes the task through
 * RunTask and then calls Finished. Finished hands the freed slot to the module's oldest waiting
 * task, or gives the slot back. A module keeps its calls_ entry only while it has a running call,
 * and every counter changes under lock_.
 */
#include "core/module_gate.h"

#include "base2/text_convert.h"
#include "core/qor_core.h"
#include "platform/logging.h"
#include "platform/system_text.h"
#include "platform/thread_pool.h"

namespace Qor {
namespace Core {

struct ModuleGate::Gated {
  ModuleGate* gate;
  std::string module;
  std::unique_ptr<base::AsTask> task;
};

bool ModuleGate::Submit(const std::string& module, std::unique_ptr<base::AsTask> task) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    Calls& calls = calls_[module];
    if (calls.running >= kMaxCallsPerModule) {
      if (calls.waiting.empty()) {
        LOG(WARNING) << "【ModuleGate::Submit】" << platform::SystemToUtf8(module) << " has " << calls.running
                     << " calls running; further calls wait for one to end";
      }
      if (calls.waiting.size() >= kMaxWaitingPerModule) {
        if (!calls.full_logged) {
          LOG(WARNING) << "【ModuleGate::Submit】" << platform::SystemToUtf8(module) << " has " << kMaxWaitingPerModule
                       << " calls waiting; further calls are refused until it catches up";
        }
        calls.full_logged = true;
        return false;
      }
      calls.waiting.push_back(std::move(task));
      return true;
    }
    ++calls.running;
    if (++running_ == pool_capacity_) {
      LOG(WARNING) << "【ModuleGate::Submit】all " << pool_capacity_ << " threads of the pool are busy";
    }
  }
  return Start(module, std::move(task));
}

bool ModuleGate::Start(const std::string& module, std::unique_ptr<base::AsTask> task) {
  // Gated carries the gate pointer because Run is a static pool entry that receives only this one
  // void pointer.
  auto* gated = new Gated{this, module, std::move(task)};
  if (platform::QueueWork(&Run, gated)) return true;
  delete gated;
  // The slot that Submit counted is given back here; if the module has waiting tasks, Finished
  // starts one of them instead.
  Finished(module);
  return false;
}

void ModuleGate::Run(void* context) {
  std::unique_ptr<Gated> gated(static_cast<Gated*>(context));
  RunTask(gated->task.release());
  gated->gate->Finished(gated->module);
}

// A call ended: the module's next waiting call takes its place.
void ModuleGate::Finished(const std::string& module) {
  std::unique_ptr<base::AsTask> next;
  {
    std::lock_guard<std::mutex> hold(lock_);
    Calls& calls = calls_[module];
    if (calls.waiting.empty()) {
      --calls.running;
      --running_;
      if (calls.running == 0) calls_.erase(module);
      return;
    }
    next = std::move(calls.waiting.front());
    calls.waiting.pop_front();
    // The refusal warning is re-armed once the queue drains below half its bound, for example
    // under 5000 of 10000.
    if (calls.waiting.size() < kMaxWaitingPerModule / 2) calls.full_logged = false;
  }
  Start(module, std::move(next));
}

}  // namespace Core
}  // namespace Qor
