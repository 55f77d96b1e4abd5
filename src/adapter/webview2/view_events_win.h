#ifndef QOR_ADAPTER_WEBVIEW2_VIEW_EVENTS_WIN_H_
#define QOR_ADAPTER_WEBVIEW2_VIEW_EVENTS_WIN_H_

// The runtime's events of one browser and of its iframes, connected in one
// place: each handler (a Handler, guarded and UI thread only) passes its
// event on to the engine with the browser's id and, for an iframe, the
// frame's number. The engine decides what they mean.
#include <windows.h>

#include <WebView2.h>

#include <string>

namespace Qor {
namespace Adapter {

class ViewEvents {
 public:
  // The top document.
  virtual void OnContentLoading(int id, const std::string& source) = 0;
  virtual void OnPageMessage(int id, int frame, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
  virtual void OnNavigationStarting(int id, ICoreWebView2NavigationStartingEventArgs* args) = 0;
  virtual void OnNavigationCompleted(int id, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
  virtual void OnFullScreenChanged(int id, bool full_screen) = 0;
  virtual void OnWindowCloseRequested(int id) = 0;
  virtual void OnProcessFailed(int id, ICoreWebView2ProcessFailedEventArgs* args) = 0;
  virtual void OnDownloadStarting(int id, ICoreWebView2DownloadStartingEventArgs* args) = 0;
  virtual void OnNewWindowRequested(ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
  virtual void OnPermissionRequested(ICoreWebView2PermissionRequestedEventArgs* args) = 0;
  virtual void OnAcceleratorKey(ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
  virtual void OnWebResourceRequested(ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
  // Iframes: a new one (at any depth), and each one's own events.
  virtual void OnFrameCreated(int id, ICoreWebView2FrameCreatedEventArgs* args) = 0;
  virtual void OnFrameNavigationStarting(int id, int frame, const std::string& uri, bool user_initiated) = 0;
  virtual void OnFrameContentLoading(int id, int frame) = 0;
  virtual void OnFrameNavigationCompleted(int id, int frame, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
  virtual void OnFrameDestroyed(int id, int frame) = 0;

 protected:
  ~ViewEvents() = default;
};

// Connects every event of the browser `id` to `events`; a pop-up's window
// (`popup_window`, null for the main browser) shows its page's title. False
// when the runtime is too old to report iframes and downloads.
bool ConnectViewEvents(ICoreWebView2Controller* controller, ICoreWebView2* view, int id, HWND popup_window,
                       ViewEvents* events);

// Connects the events of the iframe numbered `number` in the browser `id`.
// False when the runtime is too old to report the frames inside it
// (ICoreWebView2Frame7: the view reports only the top document's own
// children, WebView2Feedback #2836).
bool ConnectFrameEvents(ICoreWebView2Frame* frame, ICoreWebView2Frame2* frame2, int id, int number,
                        ViewEvents* events);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_WEBVIEW2_VIEW_EVENTS_WIN_H_
