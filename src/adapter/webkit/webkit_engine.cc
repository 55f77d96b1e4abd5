// The browser engine on Linux: WebKitGTK 4.1. The page side of the bridge is
// the web-process extension (client_app_handler.cc); page messages travel as
// WebKit user messages.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "adapter/browser_engine.h"
#include "adapter/client_handler.h"
#include "adapter/edge_guard.h"
#include "adapter/origin_policy.h"
#include "adapter/page_script_config.h"
#include "adapter/webkit/bytes_scheme.h"
#include "adapter/webkit/gtk_dialogs.h"
#include "adapter/webkit/network_settings.h"
#include "adapter/webkit/response_parameters.h"
#include "adapter/webkit/signal_edge.h"
#include "adapter/webkit/user_messages.h"
#include "adapter/webkit/webkit_engine_posix.h"
#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "platform/append_file.h"
#include "platform/logging.h"

namespace Qor {
namespace Adapter {
namespace {

constexpr char kExtensionFolder[] = "webkit-extensions";
constexpr char kExtensionFile[] = "libqor_web_extension.so";

// The engine's own messages (GLib log) go to logs/cef.log.
GLogWriterOutput WriteEngineLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer file) {
  Guarded("WriteEngineLog", [&] {
    gchar* line = g_log_writer_format_fields(level, fields, count, FALSE);
    std::string text = std::string(line) + "\n";
    g_free(line);
    static_cast<platform::AppendFile*>(file)->Append(text);
  });
  return G_LOG_WRITER_HANDLED;
}

// A link that turned into a download interrupts the load, as another
// navigation cancels it: the page stays, in a frame as in the window. A
// server's error status is no failure here: its page shows.
LoadFailure FailureOf(const GError* error, const char* uri) {
  bool aborted = g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                 g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
  return LoadFailure{aborted ? LoadFailure::Kind::kAborted : LoadFailure::Kind::kFailed, error->code, error->message,
                     uri ? uri : ""};
}

int KeyCodeOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_BackSpace: return kKeyBackspace;
    case GDK_KEY_F5: return kKeyF5;
    case GDK_KEY_F12: return kKeyF12;
    default: return 0;
  }
}

class WebKitEngine : public BrowserEngine, public WebKitEngineAccess {
 public:
  explicit WebKitEngine(ClientHandler& handler) : BrowserEngine(handler) { instance_ = this; }
  ~WebKitEngine() override { instance_ = nullptr; }

  void Start(const EngineSettings& settings, const std::string& startup_options) override {
    // Without a display there is nothing to show: the engine stays idle and
    // the main window, which cannot be made either, ends the program.
    started_ = gtk_init_check(nullptr, nullptr);
    if (!started_) return;
    UiThread::Record();
    g_mkdir_with_parents(settings.cache_dir.c_str(), 0700);
    if (auto log = platform::AppendFile::Open(settings.log_file)) {
      g_log_set_writer_func(&WriteEngineLog, log.release(), nullptr);
    }
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", settings.cache_dir.c_str(), "base-cache-directory", settings.cache_dir.c_str(), nullptr);
    network_settings_ = settings;
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    const gchar* languages[] = {settings.locale.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(context_, languages);
    std::string extensions = base2::JoinPath(handler().exe_dir(), kExtensionFolder);
    std::string extension = base2::JoinPath(extensions, kExtensionFile);
    if (!g_file_test(extension.c_str(), G_FILE_TEST_IS_REGULAR)) {
      LOG(ERROR) << "【WebKitEngine::Start】the page bridge is missing: " << extension << "; pages get no cef";
    }
    webkit_web_context_set_web_extensions_directory(context_, extensions.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        context_, g_variant_new(kExtensionDataParameters, PageConfigText(startup_options).c_str(),
                                handler().exe_dir().c_str(), gboolean{settings.log_page_errors},
                                gboolean{settings.page_console}));
    ConnectEdge<&OnDownloadStarted>(context_, "download-started", "WebKitEngine::OnDownloadStarted", this);
    // A request to the byte channel's scheme, from any page, is judged by its ticket.
    RegisterBytesScheme(context_, [this](BytesSchemeRequest read, ByteChannel::Reply reply) {
      OnBytesRequest(read.url, read.method, read.origin, std::move(read.body), std::move(reply));
    });
    automation_ = settings.automation;
    if (automation_) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      ConnectEdge<&OnAutomationStarted>(context_, "automation-started", "WebKitEngine::OnAutomationStarted", this);
    }

    settings_ = webkit_settings_new();
    g_object_set(settings_, "enable-developer-extras", TRUE, "allow-file-access-from-file-urls",
                 settings.file_access_from_file_urls, "allow-universal-access-from-file-urls",
                 settings.universal_access_from_file_urls, "javascript-can-access-clipboard",
                 settings.javascript_access_clipboard, "javascript-can-open-windows-automatically", TRUE,
                 "enable-html5-local-storage", settings.local_storage, "enable-media-stream", settings.media_stream,
                 "enable-mediasource", TRUE, "enable-webaudio", TRUE, nullptr);
  }

  void CreateMainBrowser(void* parent_window, const std::string& url) override {
    if (!started_) return;
    parent_ = GTK_WIDGET(parent_window);
    host_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(parent_), host_);
    // A WebDriver session that came first has been given the main view already.
    WebKitWebView* view = early_automation_view_ ? early_automation_view_ : NewView(nullptr);
    gtk_box_pack_start(GTK_BOX(host_), GTK_WIDGET(view), TRUE, TRUE, 0);
    if (early_automation_view_) g_object_unref(early_automation_view_);  // the box holds it now
    early_automation_view_ = nullptr;
    Register(view, nullptr);
    // The page's process starts with the load: first, so that it starts
    // while this process sets up drawing for the view.
    Load(view, url);
    gtk_widget_show_all(host_);
    gtk_widget_grab_focus(GTK_WIDGET(view));  // keys go to the page
  }

  void RunMessageLoop() override {
    if (!started_ || views_.empty()) return;
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    loop_ = nullptr;
  }

  void QuitMessageLoop() override {
    if (loop_) g_main_loop_quit(loop_);
  }

  void* HostWindow() override { return host_; }

  // WebKitEngineAccess, for tests and the main window.
  WebKitWebView* MainView() override {
    auto found = views_.find(MainBrowser());
    return found == views_.end() ? nullptr : found->second.view;
  }
  WebKitWebContext* Context() override { return context_; }

  static WebKitEngine* instance_;

 private:
  // What the binding keeps of each browser: its widgets. UI thread only.
  struct Browser {
    WebKitWebView* view = nullptr;
    GtkWidget* window = nullptr;  // the top-level window of a pop-up; null for the main browser
  };
  bool automation_ = false;
  WebKitWebView* early_automation_view_ = nullptr;

  // The page side's configuration, for the web processes.
  std::string PageConfigText(const std::string& startup_options) {
    return base2::WriteJson(PageScriptConfig(handler().policy(), handler().exe_dir(),
                                             AppConfigAtStart(handler().exe_dir(), startup_options)));
  }

  WebKitWebView* NewView(WebKitWebView* related) {
    // Given with the first view, not when the context is made: giving them
    // starts the network process, which would otherwise take the processor
    // from this process's own start-up. No request can precede them.
    if (network_settings_) ApplyNetworkSettings(context_, *std::exchange(network_settings_, std::nullopt));
    GtkWidget* view = related ? webkit_web_view_new_with_related_view(related)
                              : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                                        settings_, "is-controlled-by-automation", automation_,
                                                        nullptr));
    if (related) webkit_web_view_set_settings(WEBKIT_WEB_VIEW(view), settings_);
    ConnectEdge<&OnCreate, nullptr>(view, "create", "WebKitEngine::OnCreate", this);
    ConnectEdge<&OnClose>(view, "close", "WebKitEngine::OnClose", this);
    ConnectEdge<&OnContextMenu, TRUE>(view, "context-menu", "WebKitEngine::OnContextMenu", this);
    ConnectEdge<&OnViewLoadFailed, TRUE>(view, "load-failed", "WebKitEngine::OnViewLoadFailed", this);
    ConnectEdge<&OnUserMessage, TRUE>(view, "user-message-received", "WebKitEngine::OnUserMessage", this);
    ConnectEdge<&OnKeyPress>(view, "key-press-event", "WebKitEngine::OnKeyPress", this);
    ConnectEdge<&OnViewDestroyed>(view, "destroy", "WebKitEngine::OnViewDestroyed", this);
    ConnectEdge<&OnWebProcessTerminated>(view, "web-process-terminated", "WebKitEngine::OnWebProcessTerminated", this);
    ConnectEdge<&OnLoadChanged>(view, "load-changed", "WebKitEngine::OnLoadChanged", this);
    ConnectEdge<&OnResourceLoadStarted>(view, "resource-load-started", "WebKitEngine::OnResourceLoadStarted", this);
    ConnectEdge<&OnPermissionRequest, TRUE>(view, "permission-request", "WebKitEngine::OnPermissionRequest", this);
    ConnectEdge<&OnDecidePolicy>(view, "decide-policy", "WebKitEngine::OnDecidePolicy", this);
    return WEBKIT_WEB_VIEW(view);
  }

  // A WebDriver session drives the main view; it is given no other.
  static void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, WebKitEngine* self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Qor Shell");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    ConnectEdge<&OnAutomationViewWanted>(session, "create-web-view", "WebKitEngine::OnAutomationViewWanted", self);
    LOG(INFO) << "【WebKitEngine::OnAutomationStarted】a WebDriver session started";
  }

  static WebKitWebView* OnAutomationViewWanted(WebKitAutomationSession*, WebKitEngine* self) {
    return self->ViewForAutomation();
  }

  // The main view, made now when the session starts before the main window
  // (the start-up sequence runs the main loop before it makes the window).
  WebKitWebView* ViewForAutomation() {
    if (WebKitWebView* main = MainView()) return main;
    if (!early_automation_view_) {
      early_automation_view_ = NewView(nullptr);
      g_object_ref_sink(early_automation_view_);
    }
    return early_automation_view_;
  }

  int Register(WebKitWebView* view, GtkWidget* window) {
    int id = OnBrowserCreated(window != nullptr);
    views_[id] = Browser{view, window};
    return id;
  }

  // The id of `view`, 0 for one not (or no longer) registered.
  int IdOf(WebKitWebView* view) const {
    for (const auto& [id, browser] : views_) {
      if (browser.view == view) return id;
    }
    return 0;
  }

  void Load(WebKitWebView* view, const std::string& url) { webkit_web_view_load_uri(view, AddressOf(url).c_str()); }

  WebKitWebView* ViewOf(int browser) {
    auto found = views_.find(browser);
    return found == views_.end() ? nullptr : found->second.view;
  }
  GtkWindow* WindowOf(int browser) {
    WebKitWebView* view = ViewOf(browser);
    GtkWidget* top = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : parent_;
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }

  // The primitives of the life-cycle.
  void Navigate(int browser, const std::string& address) override {
    if (WebKitWebView* view = ViewOf(browser)) webkit_web_view_load_uri(view, address.c_str());
  }
  void ReloadAfterCrash(int browser) override {
    if (WebKitWebView* view = ViewOf(browser)) webkit_web_view_reload(view);
  }
  void DestroyPopup(int browser) override {
    auto found = views_.find(browser);
    if (found != views_.end() && found->second.window) gtk_widget_destroy(found->second.window);
  }
  void CloseMainView(int browser) override {
    if (WebKitWebView* view = ViewOf(browser)) webkit_web_view_try_close(view);
  }
  void OpenDevTools(int browser) override {
    if (WebKitWebView* view = ViewOf(browser)) ShowInspector(view);
  }
  void ShowNotice(int browser, Notice notice) override { ShowNoticeDialog(WindowOf(browser), notice); }
  void RunOpenDialog(int browser, std::function<void(std::optional<std::string>)> done) override {
    RunZipOpenDialog(WindowOf(browser), std::move(done));
  }

  // Built by GLib, which checks every text. `document` 0: a module's own
  // message, for whichever document registered the uid.
  static GVariant* CheckedResponseParameters(const std::string& uid, const std::string& text, uint64_t document) {
    return g_variant_new(kResponseParameters, uid.c_str(), text.c_str(), guint64{document});
  }
  static void SendTo(WebKitWebView* view, GVariant* parameters) {
    webkit_web_view_send_message_to_page(view, webkit_user_message_new(kResponseMessage, parameters), nullptr,
                                         nullptr, nullptr);
  }

  // The main loop's thread is the UI thread; a high priority puts answers
  // before redrawing.
  void PostToUiThread(std::function<void()> task) override { Post(G_PRIORITY_HIGH, 0, std::move(task)); }
  void PostToUiThreadLater(std::chrono::milliseconds delay, std::function<void()> task) override {
    Post(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), std::move(task));
  }
  static void Post(gint priority, guint delay_ms, std::function<void()> task) {
    GSourceFunc run = [](gpointer data) {
      Guarded("PostToUiThread", [&] { (*static_cast<std::function<void()>*>(data))(); });
      return G_SOURCE_REMOVE;
    };
    auto* kept = new std::function<void()>(std::move(task));
    GDestroyNotify free = [](gpointer data) { delete static_cast<std::function<void()>*>(data); };
    if (delay_ms == 0) {
      g_idle_add_full(priority, run, kept, free);
    } else {
      g_timeout_add_full(priority, delay_ms, run, kept, free);
    }
  }

  void DeliverToPage(int browser, uint64_t document, const std::string& uid, const std::string& text) override {
    if (!UiThread::Check("DeliverToPage")) return;
    WebKitWebView* view = ViewOf(browser);
    if (!view) return;
    // Answers come from a module's UTF-16, so they are valid UTF-8: built
    // without GLib's checks and copies, which cost milliseconds a megabyte.
    GVariant* parameters = NewResponseParameters(uid, text, document);
    SendTo(view, parameters ? parameters : CheckedResponseParameters(uid, text, document));
  }

  // A page opens a window: a new top-level window with a view of its own.
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction*, WebKitEngine* self) {
    if (!self->OnPopupRequested()) return nullptr;
    WebKitWebView* popup = self->NewView(view);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
    self->Register(popup, window);
    ConnectEdge<&OnPopupReady>(popup, "ready-to-show", "WebKitEngine::OnPopupReady", window);
    ConnectEdge<&OnPopupTitle>(popup, "notify::title", "WebKitEngine::OnPopupTitle", window);
    return GTK_WIDGET(popup);
  }
  static void OnPopupReady(WebKitWebView*, GtkWidget* window) { gtk_widget_show_all(window); }
  static void OnPopupTitle(WebKitWebView* view, GParamSpec*, GtkWindow* window) {
    const gchar* title = webkit_web_view_get_title(view);
    gtk_window_set_title(window, title ? title : "");
  }

  // The developer tools: docked in the view (WebKitGTK's choice), or in a
  // window of their own, which then counts like a pop-up.
  void ShowInspector(WebKitWebView* view) {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (inspectors_.emplace(inspector, 0).second) {
      ConnectEdge<&OnInspectorDocked>(inspector, "attach", "WebKitEngine::OnInspectorDocked", nullptr);
      ConnectEdge<&OnInspectorWindow>(inspector, "open-window", "WebKitEngine::OnInspectorWindow", this);
      ConnectEdge<&OnInspectorClosed>(inspector, "closed", "WebKitEngine::OnInspectorClosed", this);
    }
    webkit_web_inspector_show(inspector);
  }
  static gboolean OnInspectorDocked(WebKitWebInspector*, gpointer) {
    LOG(INFO) << "【WebKitEngine::OpenDevTools】developer tools opened in the view";
    return FALSE;
  }
  static gboolean OnInspectorWindow(WebKitWebInspector* opened, WebKitEngine* self) {
    LOG(INFO) << "【WebKitEngine::OpenDevTools】developer tools opened in a window";
    self->inspectors_[opened] = self->OnToolsWindowCreated();
    return FALSE;
  }
  static void OnInspectorClosed(WebKitWebInspector* closed, WebKitEngine* self) {
    int id = std::exchange(self->inspectors_[closed], 0);
    if (id) self->OnBrowserClosed(id);
  }

  // The view is to close now (window.close(), or CloseMainView's request
  // granted): a pop-up's window goes with it.
  static void OnClose(WebKitWebView* view, WebKitEngine* self) {
    int id = self->IdOf(view);
    if (self->IsPopup(id)) {
      self->DestroyPopup(id);
    } else if (id) {
      gtk_widget_destroy(GTK_WIDGET(view));
    }
  }

  static void OnViewDestroyed(WebKitWebView* view, WebKitEngine* self) {
    int id = self->IdOf(view);
    if (!self->views_.erase(id)) return;
    self->OnBrowserClosed(id);
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, WebKitEngine*) {
    return TRUE;  // no context menu, ever
  }

  static gboolean OnViewLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                   WebKitEngine* self) {
    LoadFailure failure = FailureOf(error, failing_uri);
    self->OnLoadFailed(self->IdOf(view), failure);
    return failure.kind == LoadFailure::Kind::kAborted ? FALSE : TRUE;
  }

  // WebKit reports load failures of the main frame only. A failed resource
  // may have been a frame's document: the page side finds out, shows the
  // error page in that frame and tells us, and the three lines follow.
  static void OnResourceLoadStarted(WebKitWebView* view, WebKitWebResource* resource, WebKitURIRequest*,
                                    WebKitEngine* self) {
    // The view by its id: the resource may outlive it.
    g_object_set_data(G_OBJECT(resource), "qor-browser", GINT_TO_POINTER(self->IdOf(view)));
    ConnectEdge<&OnResourceFailed>(resource, "failed", "WebKitEngine::OnResourceFailed", self);
  }
  static void OnResourceFailed(WebKitWebResource* failed, GError* error, WebKitEngine* self) {
    WebKitWebView* owner = self->ViewOf(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(failed), "qor-browser")));
    const gchar* uri = webkit_web_resource_get_uri(failed);
    if (!owner || !uri || g_strcmp0(uri, webkit_web_view_get_uri(owner)) == 0 ||
        FailureOf(error, uri).kind == LoadFailure::Kind::kAborted)
      return;
    webkit_web_view_send_message_to_page(
        owner,
        webkit_user_message_new(kFrameLoadFailedMessage,
                                g_variant_new(kFrameLoadFailedParameters, uri, error->code, error->message)),
        nullptr, nullptr, nullptr);
  }

  // The page's process ended (crash, killed, out of memory): say so, and
  // give the view a new process with its page.
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     WebKitEngine* self) {
    const char* how = reason == WEBKIT_WEB_PROCESS_CRASHED             ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                         : "was ended";
    const gchar* uri = webkit_web_view_get_uri(view);
    self->OnPageProcess(self->IdOf(view), PageProcessEvent::kExited, uri ? uri : "", how);
  }

  // A page that finished loading without the bridge's greeting has no cef:
  // the extension did not load in its process.
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, WebKitEngine* self) {
    const gchar* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_COMMITTED) self->OnPageCommitted(self->IdOf(view), uri ? uri : "");
    if (event == WEBKIT_LOAD_FINISHED) self->OnLoadFinished(self->IdOf(view), uri ? uri : "");
  }

  // Only watched, for the download gate: WebKit decides as it would.
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 WebKitEngine* self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const gchar* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri && webkit_response_policy_decision_is_main_frame_main_resource(response))
        self->OnMainFrameNavigation(self->IdOf(view), uri);
    } else {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri) self->OnNavigationStarting(self->IdOf(view), uri, webkit_navigation_action_is_user_gesture(action));
    }
    return FALSE;
  }

  // Decided by the life-cycle's rule, never by asking the user; WebKit
  // keeps no decision.
  static gboolean OnPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, WebKitEngine* self) {
    const gchar* uri = webkit_web_view_get_uri(view);
    std::string origin = OriginOf(uri ? uri : "");
    bool allowed = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      bool audio = webkit_user_media_permission_is_for_audio_device(media);
      bool video = webkit_user_media_permission_is_for_video_device(media);
      allowed = (audio || video) &&
                (!audio || self->handler().OnPermissionRequest(PermissionKind::kMicrophone, origin)) &&
                (!video || self->handler().OnPermissionRequest(PermissionKind::kCamera, origin));
    } else {
      self->handler().OnPermissionRequest(PermissionKind::kOther, origin);
    }
    if (allowed) {
      webkit_permission_request_allow(request);
    } else {
      webkit_permission_request_deny(request);
    }
    return TRUE;
  }

  static gboolean OnKeyPress(WebKitWebView*, GdkEventKey* event, WebKitEngine* self) {
    // WebKitGTK binds no navigation to Backspace: it always reaches the page.
    return self->OnKey(KeyCodeOf(event->keyval)) ? TRUE : FALSE;
  }

  static gboolean OnUserMessage(WebKitWebView* view, WebKitUserMessage* message, WebKitEngine* self) {
    if (GVariant* parameters = ParametersOf(message, kRequestMessage, kRequestParameters)) {
      const char *uid, *key, *action, *args, *origin;
      guint64 document;
      g_variant_get(parameters, "(&s&s&s&st&s)", &uid, &key, &action, &args, &document, &origin);
      if (self->OnPageRequest(self->IdOf(view), document, origin, uid, key, action, args))
        self->AwaitQuickAnswer();
      return TRUE;
    }
    if (GVariant* parameters = ParametersOf(message, kFrameLoadFailedMessage, kFrameLoadFailedParameters)) {
      const char *uri, *text;
      gint32 code;
      g_variant_get(parameters, "(&si&s)", &uri, &code, &text);
      self->OnFrameLoadFailed(LoadFailure{LoadFailure::Kind::kFailed, code, text, uri});
      return TRUE;
    }
    if (GVariant* parameters = ParametersOf(message, kBytesTicketMessage, kBytesTicketParameters)) {
      const char *uid, *plugin, *action, *origin;
      guint64 document;
      g_variant_get(parameters, "(&s&s&st&s)", &uid, &plugin, &action, &document, &origin);
      self->OnBytesTicketRequest(self->IdOf(view), document, origin, uid, plugin, action);
      return TRUE;
    }
    if (g_strcmp0(webkit_user_message_get_name(message), kBridgeReadyMessage) == 0) {
      self->OnBridgeGreeted(self->IdOf(view));
      return TRUE;
    }
    if (GVariant* parameters = ParametersOf(message, kOpenFileMessage, kOpenFileParameters)) {
      const char *uid, *origin;
      guint64 document;
      g_variant_get(parameters, "(&st&s)", &uid, &document, &origin);
      self->OnOpenFileRequest(self->IdOf(view), document, origin, uid);
      return TRUE;
    }
    return FALSE;
  }

  // Downloads: a save dialog proposing the documents folder and a free
  // name; "下载完成！" when the file is complete, "下载失败！" when it failed
  // (the user's own cancel says nothing). Each is judged by the download
  // gate before it is asked for.
  static void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, WebKitEngine* self) {
    ConnectEdge<&OnDecideDestination, TRUE>(download, "decide-destination", "WebKitEngine::OnDecideDestination", self);
    ConnectEdge<&OnDownloadFailed>(download, "failed", "WebKitEngine::OnDownloadFailed", self);
    ConnectEdge<&OnDownloadFinished>(download, "finished", "WebKitEngine::OnDownloadFinished", self);
  }
  static void OnDownloadFailed(WebKitDownload* failed, GError* error, WebKitEngine* self) {
    g_object_set_data(G_OBJECT(failed), "qor-failed", GINT_TO_POINTER(1));
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER))
      self->OnDownloadEnded(self->IdOf(webkit_download_get_web_view(failed)), false);
  }
  static void OnDownloadFinished(WebKitDownload* finished, WebKitEngine* self) {
    if (g_object_get_data(G_OBJECT(finished), "qor-failed")) return;
    self->OnDownloadEnded(self->IdOf(webkit_download_get_web_view(finished)), true);
  }

  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested_name, WebKitEngine* self) {
    const gchar* address = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!self->OnDownloadRequested(self->IdOf(webkit_download_get_web_view(download)), address ? address : "")) {
      webkit_download_cancel(download);
      return TRUE;
    }
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    std::string suggested = suggested_name ? suggested_name : "";
    std::string proposed = DownloadPath(documents ? documents : "", suggested, [](const std::string& path) {
      return g_file_test(path.c_str(), G_FILE_TEST_EXISTS) != FALSE;
    });
    self->save_dialogs_.Ask(self->WindowOf(self->MainBrowser()), download, proposed, suggested);
    return TRUE;
  }

  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  SaveDialogs save_dialogs_;
  std::optional<EngineSettings> network_settings_;  // TLS, proxy and cookies, until the first view
  GtkWidget* parent_ = nullptr;
  GtkWidget* host_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool started_ = false;
  std::map<int, Browser> views_;
  // The developer tools watched, with the browser id of their window (0: docked).
  std::map<WebKitWebInspector*, int> inspectors_;
};

WebKitEngine* WebKitEngine::instance_ = nullptr;

}  // namespace

std::unique_ptr<BrowserEngine> CreateBrowserEngine(ClientHandler& handler) {
  return std::make_unique<WebKitEngine>(handler);
}

WebKitEngineAccess* WebKitEngineAccess::Get() { return WebKitEngine::instance_; }

}  // namespace Adapter
}  // namespace Qor
