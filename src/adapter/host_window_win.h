#ifndef QOR_ADAPTER_HOST_WINDOW_WIN_H_
#define QOR_ADAPTER_HOST_WINDOW_WIN_H_

// The host area "QorAdapterCEFWnd": a child that fills the main window's
// client area and holds the browser. The messages the browser shows are
// posted to it, so that no modal loop runs inside an engine's event.
#include <windows.h>

#include <functional>

namespace Qor {
namespace Adapter {

constexpr wchar_t kHostWindowClass[] = L"QorAdapterCEFWnd";

// WM_COMMAND identifiers of the host area's messages.
constexpr int kDownloadCompleteCommand = 32001;  // "下载完成！"
constexpr int kDownloadFailedCommand = 32002;    // "下载失败！"
constexpr int kPageCrashedCommand = 32003;       // the crash message

struct HostWindowEvents {
  std::function<void(HWND host)> resized;  // after it fits its parent again
  std::function<void()> focused;           // it got the keyboard focus
  std::function<void()> destroyed;         // it is going, with the main window
  const wchar_t* notice = nullptr;         // painted in its middle when set
};

// A visible child of `parent` with its client size; null when it cannot be made.
HWND CreateHostWindow(HWND parent, HostWindowEvents events);

// A page's own window ("QorAdapterPopup"), hidden until shown; it shows the
// browser's messages (WM_COMMAND) as the host area does.
struct PopupWindowEvents {
  std::function<void(HWND window)> resized;
  std::function<void(HWND window, bool activated)> moved_or_activated;
  std::function<void(HWND window)> destroyed;
};
HWND CreatePopupWindow(PopupWindowEvents events);

// A page's full-screen element fills the screen: `window` (a top-level
// window) covers its monitor without a frame, and gets its frame, place and
// size back when the element leaves full screen.
void SetFullScreen(HWND window, bool full_screen);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_HOST_WINDOW_WIN_H_
