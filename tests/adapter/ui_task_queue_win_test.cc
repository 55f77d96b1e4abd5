// Work handed to the UI thread on Windows: a thread's queue holds at most
// 10,000 posted messages (PostMessage then fails), so a burst of answers
// from the pool must never post one message each.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "adapter/webview2/ui_task_queue_win.h"

namespace Qor {
namespace Adapter {
namespace {

TEST(UiTaskQueueTest, ABurstOfTasksIsOneWakeUpAndEveryTaskRunsInOrder) {
  UiTaskQueue queue;
  std::vector<int> ran;
  std::thread pool([&] {
    for (int n = 0; n < 20000; ++n) queue.Post([&ran, n] { ran.push_back(n); });
  });
  pool.join();
  // The UI thread's queue holds one message for all of them.
  int messages = 0;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ++messages;
    DispatchMessageW(&message);
  }
  EXPECT_EQ(messages, 1);
  ASSERT_EQ(ran.size(), 20000u);
  for (int n = 0; n < 20000; ++n) ASSERT_EQ(ran[static_cast<size_t>(n)], n);
  // Posted again after the queue ran: a new wake-up.
  queue.Post([&ran] { ran.push_back(-1); });
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(ran.back(), -1);
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor
