/*
 * Registers and creates two window classes, the child host area and a page's popup window, and
 * moves a top-level window into and out of full screen. Each created window gets a heap copy of
 * its events struct as its creation parameter. Its procedure stores that pointer in GWLP_USERDATA
 * at WM_NCCREATE, reads it back for every message, and deletes it at WM_NCDESTROY. Both procedures
 * run inside Guarded with a result of 0 and pass WM_COMMAND to ShowMessage. Full-screen state
 * lives in a window property that holds the saved style and placement.
 */
#include "adapter/host_window_win.h"

#include "adapter/edge_guard.h"
#include "platform/program_texts.h"
#include "platform/wide_text_win.h"

namespace Qor {
namespace Adapter {
namespace {

// A window owns its events from WM_NCCREATE, where they come as its
// creation parameter, to WM_NCDESTROY.
template <typename Events>
Events* EventsOf(HWND window, UINT message, LPARAM lparam) {
  // Messages sent before WM_NCCREATE find GWLP_USERDATA still 0 and get null back, so every
  // handler checks events before using it.
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  }
  return reinterpret_cast<Events*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// This runs at WM_NCDESTROY, the last message a window gets. Clearing the slot means no later
// lookup can see the freed pointer. A null events pointer is simply deleted as a no-op.
template <typename Events>
void DropEvents(HWND window, Events* events) {
  delete events;
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// Any command other than the three known identifiers shows nothing. The caller still passes the
// WM_COMMAND on to DefWindowProcW.
void ShowMessage(HWND window, int command) {
  const platform::ProgramTexts& texts = platform::Texts();
  auto show = [window](const char* text, const char* caption, UINT icon) {
    // The texts are UTF-8 and are converted to UTF-16 on each call for the wide MessageBoxW.
    MessageBoxW(window, platform::Utf8ToWide(text).c_str(), platform::Utf8ToWide(caption).c_str(), icon);
  };
  switch (command) {
    case kDownloadCompleteCommand:
      show(texts.download_complete, texts.download_caption, MB_ICONINFORMATION);
      break;
    case kDownloadFailedCommand:
      show(texts.download_failed, texts.download_caption, MB_ICONINFORMATION);
      break;
    case kPageCrashedCommand:
      show(texts.crash_message, texts.crash_caption, MB_ICONERROR);
      break;
  }
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Guarded("HostWindowProc", LRESULT{0}, [&]() -> LRESULT {
    auto* events = EventsOf<HostWindowEvents>(window, message, lparam);
    switch (message) {
      case WM_DESTROY:
        if (events && events->destroyed) events->destroyed();
        break;
      case WM_NCDESTROY:
        DropEvents(window, events);
        break;
      case WM_SIZE:
        // The host keeps itself at its parent's client size. When a WM_SIZE leaves the two sizes
        // different, SetWindowPos resizes the host, which sends another WM_SIZE. That one finds
        // the sizes equal, so the recursion stops after one step. Only right and bottom are
        // compared because client rectangles start at 0,0.
        if (HWND parent = GetParent(window)) {
          RECT client;
          GetClientRect(parent, &client);
          RECT own;
          GetClientRect(window, &own);
          if (own.right != client.right || own.bottom != client.bottom) {
            SetWindowPos(window, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOMOVE);
          }
        }
        // The handler runs after the fit, so it sees the final size.
        if (events && events->resized) events->resized(window);
        break;
      case WM_SETFOCUS:
        if (events && events->focused) events->focused();
        return 0;
      case WM_PAINT:
        // The window paints itself only when a notice is set. Otherwise DefWindowProcW handles
        // WM_PAINT and the class's COLOR_APPWORKSPACE brush fills the area.
        if (events && events->notice) {
          PAINTSTRUCT paint;
          HDC dc = BeginPaint(window, &paint);
          RECT client;
          GetClientRect(window, &client);
          // The -1 makes DrawTextW measure the null-terminated notice itself. DT_VCENTER only
          // takes effect together with DT_SINGLELINE.
          DrawTextW(dc, events->notice, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
          EndPaint(window, &paint);
          return 0;
        }
        break;
      case WM_COMMAND:
        // For a command, LOWORD(wparam) is the identifier, such as kPageCrashedCommand.
        ShowMessage(window, LOWORD(wparam));
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  });
}

LRESULT CALLBACK PopupWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return Guarded("PopupWindowProc", LRESULT{0}, [&]() -> LRESULT {
    auto* events = EventsOf<PopupWindowEvents>(window, message, lparam);
    switch (message) {
      case WM_SIZE:
        if (events && events->resized) events->resized(window);
        break;
      case WM_MOVE:
        // A move reports activated as false.
        if (events && events->moved_or_activated) events->moved_or_activated(window, false);
        break;
      case WM_DPICHANGED: {
        // For WM_DPICHANGED, lparam points to the rectangle Windows suggests for the new DPI.
        // Applying that rectangle keeps the window's apparent size when it crosses monitors.
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_ACTIVATE: {
        // DefWindowProc gives an activated window the focus itself: the
        // page takes it after that, or it would get no keys until clicked.
        LRESULT result = DefWindowProcW(window, message, wparam, lparam);
        // LOWORD(wparam) is WA_ACTIVE, WA_CLICKACTIVE or WA_INACTIVE, so both activating kinds
        // report true.
        if (events && events->moved_or_activated) events->moved_or_activated(window, LOWORD(wparam) != WA_INACTIVE);
        return result;
      }
      case WM_SETFOCUS:
        // Gaining focus without activation, for example when clicking back into the window, also
        // reports true.
        if (events && events->moved_or_activated) events->moved_or_activated(window, true);
        break;
      case WM_DESTROY:
        if (events && events->destroyed) events->destroyed(window);
        break;
      case WM_NCDESTROY:
        DropEvents(window, events);
        break;
      case WM_COMMAND:
        ShowMessage(window, LOWORD(wparam));
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  });
}

}  // namespace

// The class is registered on every call. After the first call, RegisterClassExW fails because the
// class exists, and the earlier registration is used. The window lacks WS_VISIBLE, and from
// WM_NCCREATE on it owns the heap copy of events.
HWND CreatePopupWindow(PopupWindowEvents events) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &PopupWindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = L"QorAdapterPopup";
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, window_class.lpszClassName, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800,
                         600, nullptr, nullptr, window_class.hInstance, new PopupWindowEvents(std::move(events)));
}

// The host is placed at 0,0 at the parent's current client size. WS_CLIPCHILDREN keeps its own
// painting off any child window placed inside it.
HWND CreateHostWindow(HWND parent, HostWindowEvents events) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = HostWindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Adding 1 to a system colour index is the Win32 way to give it as a class background brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
  window_class.lpszClassName = kHostWindowClass;
  RegisterClassExW(&window_class);  // fails harmlessly when registered already
  RECT client;
  GetClientRect(parent, &client);
  return CreateWindowExW(0, kHostWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                         client.bottom, parent, nullptr, instance, new HostWindowEvents(std::move(events)));
}

namespace {

// What a window in full screen gets back.
struct Windowed {
  // The style as it was before full screen, restored as a whole.
  LONG_PTR style;
  // The position, size and show state as they were before full screen.
  WINDOWPLACEMENT placement;
};
// This property holds a heap Windowed pointer for as long as the window is in full screen.
constexpr wchar_t kWindowedProperty[] = L"QorWindowed";

}  // namespace

// The property is the state: its presence means full screen. Entering full screen twice, or
// leaving while already windowed, does nothing.
void SetFullScreen(HWND window, bool full_screen) {
  auto* windowed = static_cast<Windowed*>(GetPropW(window, kWindowedProperty));
  if (full_screen && !windowed) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // If the monitor cannot be described, the call returns before anything is saved, so the window
    // stays as it was.
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    windowed = new Windowed{GetWindowLongPtrW(window, GWL_STYLE), {}};
    windowed->placement.length = sizeof(WINDOWPLACEMENT);
    GetWindowPlacement(window, &windowed->placement);
    SetPropW(window, kWindowedProperty, windowed);
    // The overlapped frame bits are cleared and WS_POPUP is set. The window then covers rcMonitor,
    // the whole monitor and not its work area. SWP_FRAMECHANGED makes Windows recompute the
    // non-client area after the style change.
    SetWindowLongPtrW(window, GWL_STYLE, (windowed->style & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
    const RECT& screen = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else if (!full_screen && windowed) {
    // The property is removed first, then the style and placement are restored, and a
    // frame-changed SetWindowPos with no move or size applies the old frame. The struct is deleted
    // last because its fields are read until then.
    RemovePropW(window, kWindowedProperty);
    SetWindowLongPtrW(window, GWL_STYLE, windowed->style);
    SetWindowPlacement(window, &windowed->placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
    delete windowed;
  }
}

}  // namespace Adapter
}  // namespace Qor
