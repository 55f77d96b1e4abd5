/*
 * Subscribes a view, its controller and its frames to WebView2 events. Each handler forwards to
 * ViewEvents with the view's `id` and, for frames, the frame's `number`. Messages from the top
 * document reach OnPageMessage with number 0, and a frame's messages with its own number, so one
 * receiver can tell them apart. No registration token is kept, so nothing here removes a handler.
 * Each function returns false when a newer interface is missing, and the handlers added before
 * that point stay connected.
 */
#include "adapter/webview2/view_events_win.h"

#include "adapter/webview2/com_object_win.h"
#include "adapter/webview2/engine_parts_win.h"

namespace Qor {
namespace Adapter {

bool ConnectViewEvents(ICoreWebView2Controller* controller, ICoreWebView2* view, int id, HWND popup_window,
                       ViewEvents* events) {
  // One token is overwritten by every add_ call and never used to unsubscribe.
  EventRegistrationToken token;
  // A new document in the top frame (raised before the page script runs in it).
  view->add_ContentLoading(QOR_WV2_HANDLER(ICoreWebView2ContentLoadingEventHandler, "OnContentLoading",
                                           [events, id](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
                                             SdkString source;
                                             sender->get_Source(source.out());
                                             // Fires before the page script runs in the new
                                             // document, so the receiver can prepare for it with
                                             // the current address.
                                             events->OnContentLoading(id, source.utf8());
                                             return S_OK;
                                           }),
                           &token);
  view->add_WebMessageReceived(
      QOR_WV2_HANDLER(ICoreWebView2WebMessageReceivedEventHandler, "OnWebMessageReceived",
                      [events, id](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                        // 0 stands for the top document. Frames pass their own number from
                        // ConnectFrameEvents.
                        events->OnPageMessage(id, 0, args);
                        return S_OK;
                      }),
      &token);
  view->add_NavigationStarting(
      QOR_WV2_HANDLER(ICoreWebView2NavigationStartingEventHandler, "OnNavigationStarting",
                      [events, id](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                        events->OnNavigationStarting(id, args);
                        return S_OK;
                      }),
      &token);
  view->add_NavigationCompleted(
      QOR_WV2_HANDLER(ICoreWebView2NavigationCompletedEventHandler, "OnNavigationCompleted",
                      [events, id](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                        events->OnNavigationCompleted(id, args);
                        return S_OK;
                      }),
      &token);
  view->add_ContainsFullScreenElementChanged(
      QOR_WV2_HANDLER(ICoreWebView2ContainsFullScreenElementChangedEventHandler, "OnFullScreenChanged",
                      [events, id](ICoreWebView2* sender, IUnknown*) {
                        BOOL full_screen = FALSE;
                        // If the getter fails, full_screen stays FALSE and is reported as leaving
                        // full screen.
                        sender->get_ContainsFullScreenElement(&full_screen);
                        events->OnFullScreenChanged(id, full_screen != FALSE);
                        return S_OK;
                      }),
      &token);
  view->add_NewWindowRequested(
      QOR_WV2_HANDLER(ICoreWebView2NewWindowRequestedEventHandler, "OnNewWindowRequested",
                      [events](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                        // No view id is captured here, so the receiver has to work from `args`
                        // alone.
                        events->OnNewWindowRequested(args);
                        return S_OK;
                      }),
      &token);
  view->add_WindowCloseRequested(QOR_WV2_HANDLER(ICoreWebView2WindowCloseRequestedEventHandler,
                                                 "OnWindowCloseRequested", [events, id](ICoreWebView2*, IUnknown*) {
                                                   events->OnWindowCloseRequested(id);
                                                   return S_OK;
                                                 }),
                                 &token);
  // A frame's request comes here too when the frame does not handle it.
  view->add_PermissionRequested(
      QOR_WV2_HANDLER(ICoreWebView2PermissionRequestedEventHandler, "OnPermissionRequested",
                      [events](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                        events->OnPermissionRequested(args);
                        return S_OK;
                      }),
      &token);
  view->add_WebResourceRequested(
      QOR_WV2_HANDLER(ICoreWebView2WebResourceRequestedEventHandler, "OnWebResourceRequested",
                      [events](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                        events->OnWebResourceRequested(args);
                        return S_OK;
                      }),
      &token);
  view->add_ProcessFailed(QOR_WV2_HANDLER(ICoreWebView2ProcessFailedEventHandler, "OnProcessFailed",
                                          [events, id](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                            events->OnProcessFailed(id, args);
                                            return S_OK;
                                          }),
                          &token);
  // Only a pop-up window keeps its caption in step with the document title. A null HWND skips this
  // handler.
  if (popup_window) {
    view->add_DocumentTitleChanged(QOR_WV2_HANDLER(ICoreWebView2DocumentTitleChangedEventHandler,
                                                   "OnDocumentTitleChanged",
                                                   [popup_window](ICoreWebView2* sender, IUnknown*) {
                                                     SdkString title;
                                                     sender->get_DocumentTitle(title.out());
                                                     // get() gives L"" when there is no title, so the
                                                     // caption is cleared rather than left stale.
                                                     SetWindowTextW(popup_window, title.get());
                                                     return S_OK;
                                                   }),
                                   &token);
  }
  // A controller event rather than a view event: keys pressed while the view has focus reach
  // OnAcceleratorKey before the page sees them.
  controller->add_AcceleratorKeyPressed(
      QOR_WV2_HANDLER(ICoreWebView2AcceleratorKeyPressedEventHandler, "OnAcceleratorKeyPressed",
                      [events](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                        events->OnAcceleratorKey(args);
                        return S_OK;
                      }),
      &token);
  ComPtr<ICoreWebView2_4> view4;
  // On a runtime without ICoreWebView2_4, this returns false after the handlers above are
  // connected, and frame-creation and download events never arrive.
  if (FAILED(QOR_WV2_QUERY(ICoreWebView2_4, view, view4))) return false;
  // Reports the top document's child frames. Deeper frames come through ICoreWebView2Frame7 in
  // ConnectFrameEvents.
  view4->add_FrameCreated(QOR_WV2_HANDLER(ICoreWebView2FrameCreatedEventHandler, "OnFrameCreated",
                                          [events, id](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
                                            events->OnFrameCreated(id, args);
                                            return S_OK;
                                          }),
                          &token);
  view4->add_DownloadStarting(QOR_WV2_HANDLER(ICoreWebView2DownloadStartingEventHandler, "OnDownloadStarting",
                                              [events, id](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                                                events->OnDownloadStarting(id, args);
                                                return S_OK;
                                              }),
                              &token);
  return true;
}

// `frame` and `frame2` are the same frame through two interfaces. `number` tells this frame apart
// from others within view `id`.
bool ConnectFrameEvents(ICoreWebView2Frame* frame, ICoreWebView2Frame2* frame2, int id, int number,
                        ViewEvents* events) {
  EventRegistrationToken token;
  frame2->add_WebMessageReceived(
      QOR_WV2_HANDLER(ICoreWebView2FrameWebMessageReceivedEventHandler, "OnFrameWebMessageReceived",
                      [events, id, number](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                        events->OnPageMessage(id, number, args);
                        return S_OK;
                      }),
      &token);
  frame2->add_NavigationStarting(
      QOR_WV2_HANDLER(ICoreWebView2FrameNavigationStartingEventHandler, "OnFrameNavigationStarting",
                      [events, id, number](ICoreWebView2Frame*, ICoreWebView2NavigationStartingEventArgs* args) {
                        SdkString uri;
                        // A navigation whose address cannot be read is not reported to the
                        // receiver.
                        if (FAILED(args->get_Uri(uri.out()))) return S_OK;
                        BOOL gesture = FALSE;
                        // If the getter fails, gesture stays FALSE, and the navigation counts as
                        // not started by the user.
                        args->get_IsUserInitiated(&gesture);
                        events->OnFrameNavigationStarting(id, number, uri.utf8(), gesture != FALSE);
                        return S_OK;
                      }),
      &token);
  frame2->add_ContentLoading(QOR_WV2_HANDLER(ICoreWebView2FrameContentLoadingEventHandler, "OnFrameContentLoading",
                                             [events, id, number](ICoreWebView2Frame*,
                                                                  ICoreWebView2ContentLoadingEventArgs*) {
                                               events->OnFrameContentLoading(id, number);
                                               return S_OK;
                                             }),
                             &token);
  frame2->add_NavigationCompleted(
      QOR_WV2_HANDLER(ICoreWebView2FrameNavigationCompletedEventHandler, "OnFrameNavigationCompleted",
                      [events, id, number](ICoreWebView2Frame*, ICoreWebView2NavigationCompletedEventArgs* args) {
                        events->OnFrameNavigationCompleted(id, number, args);
                        return S_OK;
                      }),
      &token);
  // Destroyed comes only from the base frame interface, which is why both interfaces are passed
  // in.
  frame->add_Destroyed(QOR_WV2_HANDLER(ICoreWebView2FrameDestroyedEventHandler, "OnFrameDestroyed",
                                       [events, id, number](ICoreWebView2Frame*, IUnknown*) {
                                         events->OnFrameDestroyed(id, number);
                                         return S_OK;
                                       }),
                       &token);
  ComPtr<ICoreWebView2Frame7> frame7;
  // As with the view, a missing ICoreWebView2Frame7 returns false, and this frame's own children
  // are then never reported.
  if (FAILED(QOR_WV2_QUERY(ICoreWebView2Frame7, frame, frame7))) return false;
  frame7->add_FrameCreated(QOR_WV2_HANDLER(ICoreWebView2FrameChildFrameCreatedEventHandler, "OnChildFrameCreated",
                                           [events, id](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* child) {
                                             // Nested frames go to the same OnFrameCreated as the
                                             // top document's children, under the same view id.
                                             events->OnFrameCreated(id, child);
                                             return S_OK;
                                           }),
                           &token);
  return true;
}

}  // namespace Adapter
}  // namespace Qor
