#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "folder_chooser_driver.h"
#include "platform/wide_text_win.h"

namespace chooser {
namespace {

std::mutex g_lock;
// Choosers already claimed by some AnswerChooser call, kept for the whole process and read and
// written only under g_lock.
std::set<HWND> g_answered;
HWND g_main_window = nullptr;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

struct Search {
  HWND found = nullptr;
};

// Returning FALSE stops EnumWindows at the first match, so each call claims at most one chooser. A
// class name longer than the 16-character buffer is cut short and so never matches.
BOOL CALLBACK FindNewChooser(HWND window, LPARAM data) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, 16);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && wcscmp(class_name, L"#32770") == 0 &&
      !g_answered.count(window)) {
    reinterpret_cast<Search*>(data)->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// The window lives on a thread of its own with its message loop: the chooser
// disables its owner, which the owner's thread must answer.
struct MainWindowStandIn::Impl {
  std::thread thread;
  HWND window = nullptr;
};

MainWindowStandIn::MainWindowStandIn(const std::string& title) : impl_(new Impl) {
  std::mutex ready_lock;
  std::condition_variable ready;
  impl_->thread = std::thread([this, title, &ready_lock, &ready] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = &StandInProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"SHELL";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, L"SHELL", platform::Utf8ToWide(title).c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    {
      std::lock_guard<std::mutex> hold(ready_lock);
      impl_->window = window;
      g_main_window = window;
    }
    ready.notify_all();
    MSG message;
    // GetMessageW gives 0 on the quit message and -1 on error, and either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  });
  std::unique_lock<std::mutex> hold(ready_lock);
  // Waits until the thread has created the window, so impl_->window and g_main_window are set once
  // the constructor returns.
  ready.wait(hold, [this] { return impl_->window != nullptr; });
}

MainWindowStandIn::~MainWindowStandIn() {
  // The message is posted because the window belongs to the other thread; join then waits for the
  // quit message to end that thread's loop.
  PostMessageW(impl_->window, WM_CLOSE, 0, 0);
  impl_->thread.join();
  g_main_window = nullptr;
}

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

Answered AnswerChooser(const std::string& folder, int timeout_ms) {
  Answered answered;
  HWND chooser = nullptr;
  PumpUntil([&] {
    std::lock_guard<std::mutex> hold(g_lock);
    Search search;
    EnumWindows(&FindNewChooser, reinterpret_cast<LPARAM>(&search));
    // The chooser is claimed in the same locked step that finds it, so two concurrent callers
    // never get the same window.
    if (search.found) g_answered.insert(search.found);
    chooser = search.found;
    return chooser != nullptr;
  }, timeout_ms);
  if (!chooser) return answered;
  answered.found = true;
  answered.owned = g_main_window && GetWindow(chooser, GW_OWNER) == g_main_window;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // as a user would look first
  int button = IDCANCEL;
  if (!folder.empty()) {
    // The chooser is told the folder's path, as typing it would; it is
    // given time to fill its tree and told again until the tree has settled.
    std::wstring path = platform::Utf8ToWide(folder);
    // Four settings 300 ms apart, then 300 ms more, so the path is given about 1.5 s to take hold
    // before OK. TRUE marks the lParam as a path string.
    for (int i = 0; i < 4; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    button = IDOK;
  }
  // The click arrives as BN_CLICKED from the button's own handle. It is posted, so this thread
  // does not wait while the dialog closes.
  PostMessageW(chooser, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(chooser, button)));
  return answered;
}

}  // namespace chooser
