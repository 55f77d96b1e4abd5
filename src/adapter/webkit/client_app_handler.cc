// The page side's transport on WebKit: a web-process extension that runs
// the page side of the bridge (page_bridge.js, through webkit_transport.js)
// in every new document before the page's scripts. It tells the page side
// what the page cannot forge (the document's number, and its origin read in
// a script world of our own), sends "Request" and "OpenFile" naming both,
// and hands each "Response" to the document it names; the rules (who gets
// `cef`, callbacks, where an answer goes) are the page side's. Runs on the
// web process's main thread.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <utility>

#include "adapter/bridge_documents.h"
#include "adapter/engine_settings.h"
#include "adapter/edge_guard.h"
#include "adapter/line_budget.h"
#include "adapter/origin_policy.h"
#include "adapter/page_error_log.h"
#include "adapter/page_scripts.h"
#include "adapter/webkit/signal_edge.h"
#include "adapter/webkit/user_messages.h"
#include "platform/logging.h"
#include "platform/process.h"

namespace Qor {
namespace Adapter {
namespace {

// A counted reference to a script value.
class ScriptValue {
 public:
  ScriptValue() = default;
  explicit ScriptValue(JSCValue* value) : value_(value ? JSC_VALUE(g_object_ref(value)) : nullptr) {}
  ScriptValue(const ScriptValue& other) : ScriptValue(other.value_) {}
  ScriptValue& operator=(ScriptValue other) {
    std::swap(value_, other.value_);
    return *this;
  }
  ~ScriptValue() {
    if (value_) g_object_unref(value_);
  }
  JSCValue* get() const { return value_; }

 private:
  JSCValue* value_ = nullptr;
};

struct ClientApp {
  WebKitWebExtension* extension = nullptr;
  std::string exe_dir;
  std::string install_script;  // the transport, the page side and its configuration, ready to call
  bool log_page_errors = true;
  bool page_console = false;
  BridgeDocuments<ScriptValue> documents;
};

ClientApp* g_app = nullptr;

// What a native function knows of the document it was made for. Script may
// keep a function after its document or page is gone (an opener keeps a
// closed pop-up's), so the page is looked up by its number at every call.
struct Native;
using NativeFunction = void (*)(GPtrArray*, const Native&);
struct Native {
  uint64_t page;
  uint64_t document;
  std::string origin;
  NativeFunction function;
  // The page, while this document is live; null otherwise.
  WebKitWebPage* LivePage() const {
    if (!g_app->documents.IsLive(document)) return nullptr;
    return webkit_web_extension_get_page(g_app->extension, page);
  }
};

// A text the script engine made, freed with it; payloads can be large, so
// it goes on to the message without a copy of its own.
class EngineText {
 public:
  explicit EngineText(gchar* text) : text_(text) {}
  ~EngineText() { g_free(text_); }
  EngineText(const EngineText&) = delete;
  EngineText& operator=(const EngineText&) = delete;
  const char* c_str() const { return text_ ? text_ : ""; }

 private:
  gchar* text_;
};

JSCValue* Argument(GPtrArray* arguments, guint index) {
  return index < arguments->len ? JSC_VALUE(g_ptr_array_index(arguments, index)) : nullptr;
}

// Argument `index` as text; anything else reads as "" (the page side sends texts only).
EngineText TextArgument(GPtrArray* arguments, guint index) {
  JSCValue* value = Argument(arguments, index);
  return EngineText(value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
}

// send(kind, uid, plugin, action, args): "Request", "BytesTicket" or "OpenFile" from a live
// document; a message from one that is gone is dropped.
void Send(GPtrArray* arguments, const Native& native) {
  WebKitWebPage* page = native.LivePage();
  if (!page) return;
  EngineText kind = TextArgument(arguments, 0), uid = TextArgument(arguments, 1);
  WebKitUserMessage* message = nullptr;
  if (g_strcmp0(kind.c_str(), "request") == 0) {
    EngineText plugin = TextArgument(arguments, 2), action = TextArgument(arguments, 3), args = TextArgument(arguments, 4);
    message = webkit_user_message_new(kRequestMessage,
                                      g_variant_new(kRequestParameters, uid.c_str(), plugin.c_str(), action.c_str(),
                                                    args.c_str(), guint64{native.document}, native.origin.c_str()));
  } else if (g_strcmp0(kind.c_str(), "bytes") == 0) {
    EngineText plugin = TextArgument(arguments, 2), action = TextArgument(arguments, 3);
    message = webkit_user_message_new(kBytesTicketMessage,
                                      g_variant_new(kBytesTicketParameters, uid.c_str(), plugin.c_str(), action.c_str(),
                                                    guint64{native.document}, native.origin.c_str()));
  } else if (g_strcmp0(kind.c_str(), "openFile") == 0) {
    LOG(INFO) << "ClientAppHandler::openFile start!";
    message = webkit_user_message_new(kOpenFileMessage, g_variant_new(kOpenFileParameters, uid.c_str(),
                                                                      guint64{native.document}, native.origin.c_str()));
  }
  if (message) webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// attach(deliver): this document's answers go to `deliver(doc, uid, text)`.
void Attach(GPtrArray* arguments, const Native& native) {
  JSCValue* deliver = Argument(arguments, 0);
  if (deliver && jsc_value_is_function(deliver)) g_app->documents.Attach(native.document, ScriptValue(deliver));
}

// detach(persisted): unloaded; kept while the back-forward cache keeps it.
void Detach(GPtrArray* arguments, const Native& native) {
  JSCValue* persisted = Argument(arguments, 0);
  g_app->documents.Detach(native.document, persisted && jsc_value_is_boolean(persisted) && jsc_value_to_boolean(persisted));
}

// info(text): one of the page side's information lines.
void Info(GPtrArray* arguments, const Native&) { LOG(INFO) << TextArgument(arguments, 0).c_str(); }

// Every native is called through here: nothing may unwind into the script engine.
JSCValue* CallNative(GPtrArray* arguments, Native* native) {
  Guarded("CallNative", [&] { native->function(arguments, *native); });
  return jsc_value_new_undefined(jsc_context_get_current());
}

// A document's number as the page side names it: hexadecimal.
std::string DocumentText(uint64_t document) {
  char text[24];
  std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(document));
  return text;
}

// The origin of the frame's current document as the browser defines it,
// read in a script world of our own, where no page script can have changed
// what `origin` answers: a sandboxed or data: document has an opaque one
// (""). A document without an address of its own (about:blank, srcdoc)
// inherits its creator's, which WebView2 cannot tell for certain: it has
// none here either, so both engines refuse it alike. A blob: document has
// its creator's when that is an http(s) one, which its address carries.
constexpr char kOriginScript[] =
    "location.protocol === 'about:' || (location.protocol === 'blob:' && self.origin.indexOf('http') !== 0)"
    " ? 'null' : self.origin";
std::string DocumentOrigin(WebKitFrame* frame) {
  static WebKitScriptWorld* isolated = webkit_script_world_new();
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, isolated);
  JSCValue* value = jsc_context_evaluate(context, kOriginScript, -1);
  std::string serialized;
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    serialized = text ? text : "";
    g_free(text);
  }
  g_object_unref(value);
  g_object_unref(context);
  // WebKit serialises file: origins as "file://"; opaque ones as "null".
  return serialized == "null" ? std::string() : OriginOf(serialized == "file://" ? "file:" : serialized);
}

// The natives of one document, as one object: its functions, its number and origin.
JSCValue* NativesFor(JSCContext* context, uint64_t page, uint64_t document, const std::string& origin) {
  const std::pair<const char*, NativeFunction> functions[] = {
      {"send", &Send}, {"attach", &Attach}, {"detach", &Detach}, {"info", &Info}};
  JSCValue* natives = jsc_value_new_object(context, nullptr, nullptr);
  for (const auto& [name, function] : functions) {
    // Each function owns its binding; the script engine frees it with the function.
    JSCValue* value = jsc_value_new_function_variadic(context, name, G_CALLBACK(&CallNative),
                                                      new Native{page, document, origin, function},
                                                      [](gpointer data) { delete static_cast<Native*>(data); },
                                                      JSC_TYPE_VALUE);
    jsc_value_object_set_property(natives, name, value);
    g_object_unref(value);
  }
  for (const auto& [name, text] : {std::pair<const char*, std::string>{"origin", origin}, {"document", DocumentText(document)}}) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    jsc_value_object_set_property(natives, name, value);
    g_object_unref(value);
  }
  return natives;
}

// A new document in a frame: the frame's old document is gone unless the
// back-forward cache keeps it; the page side decides whether the new one
// gets the bridge.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  uint64_t page_id = webkit_web_page_get_id(page);
  std::string origin = DocumentOrigin(frame);
  uint64_t document =
      g_app->documents.Open(page_id, webkit_frame_get_id(frame), webkit_frame_is_main_frame(frame) != FALSE);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* natives = NativesFor(context, page_id, document, origin);
  // One script to compile per document, given this document's natives.
  JSCValue* install = jsc_context_evaluate(context, g_app->install_script.c_str(),
                                           static_cast<gssize>(g_app->install_script.size()));
  JSCValue* given = jsc_value_function_call(install, JSC_TYPE_VALUE, natives, G_TYPE_NONE);
  bool bridged = jsc_value_is_boolean(given) && jsc_value_to_boolean(given);
  g_object_unref(given);
  g_object_unref(install);
  g_object_unref(natives);
  g_object_unref(context);
  if (bridged) return;
  g_app->documents.Close(document);
  // A page can make documents in a loop: a few lines a second.
  static LineBudget* refused_lines = new LineBudget("refused documents");
  if (!refused_lines->Allow()) return;
  const gchar* uri = webkit_frame_get_uri(frame);
  LOG(ERROR) << "【OnWindowObjectCleared】no bridge for a page of "
             << (origin.empty() ? "an opaque origin" : "\"" + origin + "\"") << ", which BridgeOrigins does not allow: "
             << (uri ? uri : "");
}

// Points every frame (in this document and its same-origin frames) that was
// loading `uri` at the error page; true when there was one.
constexpr char kShowFrameErrorScript[] = R"JS(
(function (uri, errorPage) {
  var found = false;
  (function visit(doc) {
    var frames = doc.querySelectorAll('iframe, frame');
    for (var i = 0; i < frames.length; i++) {
      if (frames[i].src === uri) {
        frames[i].src = errorPage;
        found = true;
      } else {
        try { if (frames[i].contentDocument) { visit(frames[i].contentDocument); } } catch (e) {}
      }
    }
  })(document);
  return found;
})
)JS";

void ShowFrameErrorPage(WebKitWebPage* page, GVariant* parameters) {
  const char* uri;
  const char* text;
  gint32 code;
  g_variant_get(parameters, "(&si&s)", &uri, &code, &text);
  gchar* error_page = g_filename_to_uri(ErrorPagePath(g_app->exe_dir).c_str(), nullptr, nullptr);
  // The error page failing in a frame must not start over.
  if (error_page && g_strcmp0(uri, error_page) != 0) {
    // Deprecated since WebKitGTK 2.50 with no replacement for reaching the
    // main frame from a page.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* main_frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSCContext* context = webkit_frame_get_js_context(main_frame);
    JSCValue* show = jsc_context_evaluate(context, kShowFrameErrorScript, -1);
    JSCValue* found = jsc_value_function_call(show, G_TYPE_STRING, uri, G_TYPE_STRING, error_page, G_TYPE_NONE);
    if (jsc_value_is_boolean(found) && jsc_value_to_boolean(found)) {
      webkit_web_page_send_message_to_view(
          page, webkit_user_message_new(kFrameLoadFailedMessage, g_variant_new(kFrameLoadFailedParameters, uri, code, text)),
          nullptr, nullptr, nullptr);
    }
    g_object_unref(found);
    g_object_unref(show);
    g_object_unref(context);
  }
  g_free(error_page);
}

// "Response": to the document it names, or a module's own message to the
// page's top document; the page side finds the callback.
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (GVariant* failed = ParametersOf(message, kFrameLoadFailedMessage, kFrameLoadFailedParameters)) {
    ShowFrameErrorPage(page, failed);
    return TRUE;
  }
  GVariant* parameters = ParametersOf(message, kResponseMessage, kResponseParameters);
  if (!parameters) return FALSE;
  const char* uid;
  const char* text;
  guint64 document;
  g_variant_get(parameters, "(&s&st)", &uid, &text, &document);
  const ScriptValue* deliver = document != 0 ? g_app->documents.DeliveryOf(document)
                                             : g_app->documents.TopOf(webkit_web_page_get_id(page)).second;
  if (!deliver) return TRUE;  // the document is gone, or hidden in the cache
  std::string named = document != 0 ? DocumentText(document) : std::string();
  JSCValue* result = jsc_value_function_call(deliver->get(), G_TYPE_STRING, named.c_str(), G_TYPE_STRING, uid,
                                             G_TYPE_STRING, text, G_TYPE_NONE);
  if (result) g_object_unref(result);
  return TRUE;
}

const char* LevelName(WebKitConsoleMessageLevel level) {
  switch (level) {
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR: return "error";
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING: return "warn";
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_INFO: return "info";
    case WEBKIT_CONSOLE_MESSAGE_LEVEL_DEBUG: return "debug";
    default: return "log";
  }
}

// A page's console errors and uncaught exceptions, for the app's developer;
// in a development run (--console) every message, on the terminal too.
void OnConsoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
  const gchar* text = webkit_console_message_get_text(message);
  const gchar* source = webkit_console_message_get_source_id(message);
  const gchar* uri = webkit_web_page_get_uri(page);
  std::string where = source && *source ? source : (uri ? uri : "");
  int line = static_cast<int>(webkit_console_message_get_line(message));
  WebKitConsoleMessageLevel level = webkit_console_message_get_level(message);
  static PageErrorLog errors;
  if (g_app->page_console) {
    errors.Echo(LevelName(level), text ? text : "", where, line);
    return;
  }
  // Errors, and the bridge's own warnings about calls it did not handle.
  bool ours = level == WEBKIT_CONSOLE_MESSAGE_LEVEL_WARNING && text && g_str_has_prefix(text, "cef.message.");
  if (level != WEBKIT_CONSOLE_MESSAGE_LEVEL_ERROR && !ours) return;
  errors.Write(text ? text : "", where, line);
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  ConnectEdge<&OnPageMessage, TRUE>(page, "user-message-received", "OnPageMessage", nullptr);
  if (g_app->log_page_errors || g_app->page_console) {
    ConnectEdge<&OnConsoleMessage>(page, "console-message-sent", "OnConsoleMessage", nullptr);
  }
  // A closed window's documents go with it, unload events or not.
  g_object_weak_ref(G_OBJECT(page), [](gpointer id, GObject*) { g_app->documents.ClosePage(GPOINTER_TO_SIZE(id)); },
                    GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kBridgeReadyMessage, nullptr), nullptr, nullptr,
                                       nullptr);
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  using namespace Qor::Adapter;
  g_app = new ClientApp;
  g_app->extension = extension;
  const char* config = "{\"origins\":[]}";
  const char* exe_dir = "";
  gboolean log_page_errors = TRUE;
  gboolean page_console = FALSE;
  if (user_data && g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE(kExtensionDataParameters))) {
    g_variant_get(const_cast<GVariant*>(user_data), "(&s&sbb)", &config, &exe_dir, &log_page_errors, &page_console);
  }
  g_app->log_page_errors = log_page_errors;
  g_app->page_console = page_console;
  g_app->exe_dir = exe_dir;
  g_app->install_script = std::string("(function (native) { return (") + kWebKitTransportScript + ")(native, " +
                          config + ", " + kPageBridgeScript + ", " + kWellFormedTextScript + "); })";
  if (!g_app->exe_dir.empty()) {
    logging::InitLogging(logging::DailyLogFileName(g_app->exe_dir, platform::LocalTime(std::time(nullptr))));
  }
  // This process's main thread runs every signal of the page.
  UiThread::Record();
  ConnectEdge<&OnWindowObjectCleared>(webkit_script_world_get_default(), "window-object-cleared",
                                      "OnWindowObjectCleared", nullptr);
  ConnectEdge<&OnPageCreated>(extension, "page-created", "OnPageCreated", nullptr);
}
