/*
 * Lets any thread hand work to the UI thread through a hidden message-only window. Post appends to
 * a locked deque and posts a wake-up message only when none is pending. The window procedure then
 * drains the whole deque through RunTasks. PostLater gives each task its own one-shot Windows
 * timer, kept by id in timed_. The window finds the queue through GWLP_USERDATA, which is set at
 * WM_NCCREATE from the `this` passed to CreateWindowExW.
 */
#include "adapter/webview2/ui_task_queue_win.h"

#include <utility>

#include "adapter/edge_guard.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {
namespace {

constexpr UINT kRunTasksMessage = WM_APP + 1;
constexpr wchar_t kWindowClass[] = L"QorAdapterTasks";

}  // namespace

UiTaskQueue::UiTaskQueue() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  // HWND_MESSAGE makes a message-only window that is never shown. `this` reaches WindowProc as
  // lpCreateParams.
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, window_class.hInstance, this);
}

UiTaskQueue::~UiTaskQueue() {
  if (IsWindow(window_)) DestroyWindow(window_);
  std::lock_guard<std::mutex> hold(lock_);
  if (!queue_.empty()) LOG(INFO) << "【UiTaskQueue】" << queue_.size() << " tasks left at the end";
}

void UiTaskQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(std::move(task));
  if (wake_pending_) return;
  // If posting fails, wake_pending_ stays false, so the next Post tries again and the queued tasks
  // are kept.
  wake_pending_ = window_ && PostMessageW(window_, kRunTasksMessage, 0, 0);
  if (!wake_pending_) {
    LOG(ERROR) << "【UiTaskQueue::Post】the UI thread could not be woken (error " << GetLastError() << "); "
               << queue_.size() << " tasks wait for the next try";
  }
}

void UiTaskQueue::PostLater(unsigned delay_ms, std::function<void()> task) {
  UINT_PTR id = next_timer_++;
  if (!window_ || !SetTimer(window_, id, delay_ms, nullptr)) {
    LOG(ERROR) << "【UiTaskQueue::PostLater】no timer (error " << GetLastError() << "): the task runs now";
    Post(std::move(task));
    return;
  }
  timed_[id] = std::move(task);
}

void UiTaskQueue::Wake() { PostMessageW(window_, WM_NULL, 0, 0); }

LRESULT CALLBACK UiTaskQueue::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  auto* self = reinterpret_cast<UiTaskQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_TIMER && self) {
    // The timer is killed first, so each timer fires once.
    KillTimer(window, wparam);
    auto found = self->timed_.find(wparam);
    if (found == self->timed_.end()) return 0;
    // The task is moved out and erased before it runs, so it may call PostLater and change timed_
    // freely.
    std::function<void()> task = std::move(found->second);
    self->timed_.erase(found);
    Guarded("PostToUiThreadLater", [&] { task(); });
    return 0;
  }
  if (message != kRunTasksMessage || !self) return DefWindowProcW(window, message, wparam, lparam);
  self->RunTasks();
  return 0;
}

// The tasks queued so far, in order; later ones wait for the next wake-up.
void UiTaskQueue::RunTasks() {
  std::deque<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The tasks are swapped out under the lock and run without it, so a task may Post. Clearing
    // wake_pending_ makes such a Post send a new wake-up.
    due.swap(queue_);
    wake_pending_ = false;
  }
  for (auto& task : due) Guarded("PostToUiThread", [&] { task(); });
}

}  // namespace Adapter
}  // namespace Qor
