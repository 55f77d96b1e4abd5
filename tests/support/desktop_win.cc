#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/wide_text_win.h"
#include "support/desktop.h"

namespace testsupport {

bool ShowShellWindowUntilRestored(const std::function<void()>& ready, int timeout_ms) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = DefWindowProcW;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"SHELL";
  RegisterClassExW(&window_class);
  HWND window = CreateWindowExW(0, L"SHELL", L"test window", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                window_class.hInstance, nullptr);
  if (!window) return false;
  ShowWindow(window, SW_SHOWMINIMIZED);
  ready();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool restored = false;
  while (!restored && std::chrono::steady_clock::now() < deadline) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    restored = !IsIconic(window);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  DestroyWindow(window);
  return restored;
}

bool DismissMessageBox(const std::string& caption, int timeout_ms) {
  std::wstring title = platform::Utf8ToWide(caption);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    // A message box's own class: another window may bear a caption as plain as "Close".
    if (HWND box = FindWindowW(L"#32770", title.c_str())) {
      // The box is found as soon as it has its caption, which can be before
      // its loop takes clicks: click OK until the box is gone.
      while (IsWindow(box) && std::chrono::steady_clock::now() < deadline) {
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
      return !IsWindow(box);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

int ConnectSilentlyToRestoreListener() { return -1; }

void CloseConnection(int) {}

}  // namespace testsupport
