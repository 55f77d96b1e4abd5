#ifndef QOR_ADAPTER_WEBVIEW2_UI_TASK_QUEUE_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_UI_TASK_QUEUE_WIN_H_

// Work handed to the UI thread from any thread: one queue of tasks and at
// most one wake-up message in the thread's message queue, which Windows
// limits to 10,000 posted messages, so answers from the pool can never fill
// it. A wake-up that cannot be posted is tried again with the next task; no
// task is dropped. Made and destroyed on the UI thread; Post from any.
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace Qor {
namespace Adapter {

class UiTaskQueue {
 public:
  UiTaskQueue();
  ~UiTaskQueue();  // what is still queued has nobody left to serve
  UiTaskQueue(const UiTaskQueue&) = delete;
  UiTaskQueue& operator=(const UiTaskQueue&) = delete;

  // Runs `task` on the UI thread, soon and in the order posted.
  void Post(std::function<void()> task);
  // Runs `task` on the UI thread after `delay_ms`. UI thread only.
  void PostLater(unsigned delay_ms, std::function<void()> task);
  // Wakes the UI thread's message loop without a task.
  void Wake();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void RunTasks();

  HWND window_ = nullptr;
  std::mutex lock_;
  std::deque<std::function<void()>> queue_;  // under lock_
  bool wake_pending_ = false;                // under lock_
  std::map<UINT_PTR, std::function<void()>> timed_;  // by timer id; UI thread only
  UINT_PTR next_timer_ = 1;
};

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_UI_TASK_QUEUE_WIN_H_
