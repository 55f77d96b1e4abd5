// The page side of the bridge: a WebKit web-process extension that gives
// every frame whose origin BridgeOrigins allows `cef`, `cef.message` and
// `cef.fs`, sends "Request" and "OpenFile" to the browser side and calls the
// page's callbacks with every "Response". Each document is known by a number
// of its own, kept with its callbacks until it is unloaded. Runs on the web
// process's main thread.
#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "adapter/callback_registry.h"
#include "adapter/client_decisions.h"
#include "adapter/edge_guard.h"
#include "adapter/line_budget.h"
#include "adapter/origin_policy.h"
#include "adapter/page_error_log.h"
#include "adapter/page_scripts.h"
#include "adapter/webkit/user_messages.h"
#include "base2/text_convert.h"
#include "platform/guid.h"
#include "platform/logging.h"
#include "platform/process.h"

namespace Qor {
namespace Adapter {
namespace {

// A counted reference to a script value, for the callback registry.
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
  std::string startup_options;
  std::string exe_dir;
  OriginPolicy policy;
  bool log_page_errors = true;
  bool page_console = false;
  CallbackRegistry<ScriptValue> registry;
};

ClientApp* g_app = nullptr;

// What a native function knows of where it was installed. Script may keep a
// function after its document or page is gone (an opener keeps a closed
// pop-up's), so the page is looked up by its number at every call.
using Native = JSCValue* (*)(GPtrArray*, struct FrameBinding*);

struct FrameBinding {
  uint64_t page;
  uint64_t document;
  std::string origin;
  Native native;
  // The page, while this document is live; null otherwise.
  WebKitWebPage* LivePage() const {
    if (!g_app->registry.IsLive(document)) return nullptr;
    return webkit_web_extension_get_page(g_app->extension, page);
  }
};

// Every native receives `cef.message` first, then the page's arguments: the
// receiver of callbacks, and the script context of the call.
constexpr guint kReceiver = 1;

JSCValue* Receiver(GPtrArray* arguments) { return JSC_VALUE(g_ptr_array_index(arguments, 0)); }
JSCContext* ContextOf(GPtrArray* arguments) { return jsc_value_get_context(Receiver(arguments)); }
guint PageArgumentCount(GPtrArray* arguments) { return arguments->len - kReceiver; }

// The page-visible functions; each calls the native of the same name with
// exactly its own parameters, its texts made well-formed by `whole`
// (well_formed_text.js). `cef.fs` stays empty.
constexpr char kBridgeScript[] = R"JS(
(function (native, whole) {
  if (typeof cef === 'undefined' || cef === null) { window.cef = {}; }
  if (!cef.message) { cef.message = {}; }
  if (!cef.fs) { cef.fs = {}; }
  var m = cef.message;
  // A call with another number of arguments than its function's is not
  // handled (openFile uses its first only); the page's console says so, and
  // the host's log with it.
  var wrongCount = function (name, wanted, got) {
    console.warn('cef.message.' + name + ' takes ' + wanted + ' arguments; a call with ' + got + ' is not handled');
    return undefined;
  };
  m.sendMessage = function (uid, pluginKey, actionKey, args) {
    if (arguments.length !== 4) { return wrongCount('sendMessage', 4, arguments.length); }
    return native.sendMessage(m, whole(uid), whole(pluginKey), whole(actionKey), whole(args));
  };
  m.setMessageCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('setMessageCallback', 2, arguments.length); }
    return native.setMessageCallback(m, whole(uid), callback);
  };
  m.openFile = function (uid, pluginKey, actionKey, args) {
    if (arguments.length < 1) { return wrongCount('openFile', 'at least 1', 0); }
    return native.openFile(m, whole(uid));
  };
  m.openFileCallback = function (uid, callback) {
    if (arguments.length !== 2) { return wrongCount('openFileCallback', 2, arguments.length); }
    return native.openFileCallback(m, whole(uid), callback);
  };
  m.removeMessageCallback = function (uid) {
    if (arguments.length !== 1) { return wrongCount('removeMessageCallback', 1, arguments.length); }
    return native.removeMessageCallback(m, whole(uid));
  };
  m.createGuid = function () { return native.createGuid(m); };
  m.getExePath = function () { return native.getExePath(m); };
  m.getAppConfig = function () { return native.getAppConfig(m); };
  // The document's callbacks go when it is unloaded, and stay while the
  // back-forward cache keeps it.
  window.addEventListener('pagehide', function (e) { native.documentHidden(m, e.persisted === true); }, true);
  window.addEventListener('pageshow', function (e) { if (e.persisted) { native.documentShown(m); } }, true);
})
)JS";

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

// Page argument `index` as text; anything but a string reads as "".
EngineText TextArgument(GPtrArray* arguments, guint index) {
  JSCValue* value = JSC_VALUE(g_ptr_array_index(arguments, kReceiver + index));
  return EngineText(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
}

std::string StringArgument(GPtrArray* arguments, guint index) { return TextArgument(arguments, index).c_str(); }

JSCValue* Undefined(GPtrArray* arguments) { return jsc_value_new_undefined(ContextOf(arguments)); }

JSCValue* StringOrUndefined(GPtrArray* arguments, const std::string& text, bool defined) {
  return defined ? jsc_value_new_string(ContextOf(arguments), text.c_str()) : Undefined(arguments);
}

// Sends a message from a live document; a message from one that is gone is dropped.
void SendToBrowser(FrameBinding* binding, WebKitUserMessage* message) {
  g_object_ref_sink(message);
  if (WebKitWebPage* page = binding->LivePage()) {
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
  }
  g_object_unref(message);
}

void Register(FrameBinding* binding, GPtrArray* arguments) {
  g_app->registry.Register(binding->document, StringArgument(arguments, 0), ScriptValue(Receiver(arguments)),
                           ScriptValue(JSC_VALUE(g_ptr_array_index(arguments, kReceiver + 1))));
}

JSCValue* SendMessage(GPtrArray* arguments, FrameBinding* binding) {
  if (PageArgumentCount(arguments) == kRequestArgumentCount) {
    EngineText uid = TextArgument(arguments, 0), key = TextArgument(arguments, 1), action = TextArgument(arguments, 2),
               args = TextArgument(arguments, 3);
    SendToBrowser(binding, webkit_user_message_new(kRequestMessage,
                                                   g_variant_new(kRequestParameters, uid.c_str(), key.c_str(),
                                                                 action.c_str(), args.c_str(),
                                                                 guint64{binding->document}, binding->origin.c_str())));
  }
  return Undefined(arguments);
}

JSCValue* SetMessageCallback(GPtrArray* arguments, FrameBinding* binding) {
  if (PageArgumentCount(arguments) == 2) Register(binding, arguments);
  return Undefined(arguments);
}

JSCValue* OpenFileCallback(GPtrArray* arguments, FrameBinding* binding) {
  if (PageArgumentCount(arguments) == 2) {
    LOG(INFO) << "ClientAppHandler::openFileCallback start!";
    Register(binding, arguments);
  }
  return Undefined(arguments);
}

JSCValue* RemoveMessageCallback(GPtrArray* arguments, FrameBinding* binding) {
  if (PageArgumentCount(arguments) == 1) g_app->registry.Remove(binding->document, StringArgument(arguments, 0));
  return Undefined(arguments);
}

JSCValue* DocumentHidden(GPtrArray* arguments, FrameBinding* binding) {
  JSCValue* persisted = PageArgumentCount(arguments) >= 1 ? JSC_VALUE(g_ptr_array_index(arguments, kReceiver)) : nullptr;
  g_app->registry.HideDocument(binding->document,
                               persisted && jsc_value_is_boolean(persisted) && jsc_value_to_boolean(persisted));
  return Undefined(arguments);
}

JSCValue* DocumentShown(GPtrArray* arguments, FrameBinding* binding) {
  g_app->registry.ShowDocument(binding->document);
  return Undefined(arguments);
}

JSCValue* OpenFile(GPtrArray* arguments, FrameBinding* binding) {
  if (PageArgumentCount(arguments) >= 1) {
    LOG(INFO) << "ClientAppHandler::openFile start!";
    SendToBrowser(binding, webkit_user_message_new(
                               kOpenFileMessage, g_variant_new(kOpenFileParameters, StringArgument(arguments, 0).c_str(),
                                                               guint64{binding->document}, binding->origin.c_str())));
  }
  return Undefined(arguments);
}

JSCValue* CreateGuid(GPtrArray* arguments, FrameBinding*) {
  return StringOrUndefined(arguments, platform::NewGuidText(), true);
}

JSCValue* GetExePath(GPtrArray* arguments, FrameBinding*) {
  return StringOrUndefined(arguments, g_app->exe_dir, !g_app->exe_dir.empty());
}

JSCValue* GetAppConfig(GPtrArray* arguments, FrameBinding*) {
  if (g_app->exe_dir.empty()) return Undefined(arguments);
  std::optional<std::string> config = MergedAppConfig(g_app->exe_dir, g_app->startup_options);
  return StringOrUndefined(arguments, config.value_or(""), config.has_value());
}

// Every native is called through here: nothing may unwind into the script engine.
JSCValue* CallNative(GPtrArray* arguments, FrameBinding* binding) {
  try {
    return binding->native(arguments, binding);
  } catch (...) {
    LOG(ERROR) << "【CallNative】a native stopped by an exception";
    return Undefined(arguments);
  }
}

// The origin of the frame's current document as the browser defines it: a
// frame without one of its own (about:blank, srcdoc) has its creator's, a
// sandboxed or data: frame an opaque one (""). Read in a script world of our
// own, where no page script can have changed what `origin` answers.
std::string DocumentOrigin(WebKitFrame* frame) {
  static WebKitScriptWorld* isolated = webkit_script_world_new();
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, isolated);
  JSCValue* value = jsc_context_evaluate(context, "self.origin", -1);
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

// A new document in a frame: the frame's old document is gone unless the
// back-forward cache keeps it; the new one gets the bridge when its origin
// is allowed.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  Guarded("OnWindowObjectCleared", [&] {
    uint64_t frame_id = webkit_frame_get_id(frame);
    std::string origin = DocumentOrigin(frame);
    if (!g_app->policy.Allows(origin)) {
      g_app->registry.CloseLiveDocumentsOf(frame_id);
      // A window's first, empty document (a pop-up's, which has its opener's
      // origin) may have been given the bridge, and its window object can
      // outlive it into this document: take it back before any script runs.
      JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
      g_object_unref(jsc_context_evaluate(context, "delete self.cef;", -1));
      g_object_unref(context);
      // A page can make documents in a loop: a few lines a second.
      static LineBudget* refused_lines = new LineBudget("refused documents");
      if (!refused_lines->Allow()) return;
      const gchar* uri = webkit_frame_get_uri(frame);
      LOG(ERROR) << "【OnWindowObjectCleared】no bridge for a page of "
                 << (origin.empty() ? "an opaque origin" : "\"" + origin + "\"") << ", which BridgeOrigins does not allow: "
                 << (uri ? uri : "");
      return;
    }
    uint64_t page_id = webkit_web_page_get_id(page);
    uint64_t document = g_app->registry.OpenDocument(
        BridgeDocument{page_id, frame_id, webkit_frame_is_main_frame(frame) != FALSE, origin, true});
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    const std::pair<const char*, Native> natives[] = {
        {"sendMessage", &SendMessage},       {"setMessageCallback", &SetMessageCallback},
        {"openFile", &OpenFile},             {"openFileCallback", &OpenFileCallback},
        {"removeMessageCallback", &RemoveMessageCallback},
        {"createGuid", &CreateGuid},         {"getExePath", &GetExePath},
        {"getAppConfig", &GetAppConfig},     {"documentHidden", &DocumentHidden},
        {"documentShown", &DocumentShown},
    };
    JSCValue* native = jsc_value_new_object(context, nullptr, nullptr);
    for (const auto& [name, function] : natives) {
      // Each function owns its binding; the script engine frees it with the function.
      JSCValue* value = jsc_value_new_function_variadic(context, name, G_CALLBACK(&CallNative),
                                                        new FrameBinding{page_id, document, origin, function},
                                                        [](gpointer data) { delete static_cast<FrameBinding*>(data); },
                                                        JSC_TYPE_VALUE);
      jsc_value_object_set_property(native, name, value);
      g_object_unref(value);
    }
    // One script to compile per document: the bridge, given the shared function.
    static const std::string kInstall =
        std::string("(function (native) { (") + kBridgeScript + ")(native, " + kWellFormedTextScript + "); })";
    JSCValue* install = jsc_context_evaluate(context, kInstall.c_str(), static_cast<gssize>(kInstall.size()));
    JSCValue* result = jsc_value_function_call(install, JSC_TYPE_VALUE, native, G_TYPE_NONE);
    g_object_unref(result);
    g_object_unref(install);
    g_object_unref(native);
    g_object_unref(context);
  });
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

// "Response": an answer goes to the asking document's callbacks, a module's
// own message to the page's main origin's (see CallbackRegistry).
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  return Guarded("OnPageMessage", gboolean{TRUE}, [&]() -> gboolean {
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
    auto call = [text](const CallbackRegistry<ScriptValue>::Record& record) {
      if (!record.function.get() || !jsc_value_is_function(record.function.get())) return false;
      JSCValue* result = jsc_value_object_invoke_method(record.function.get(), "call", JSC_TYPE_VALUE,
                                                        record.receiver.get(), G_TYPE_STRING, text, G_TYPE_NONE);
      bool handled = result && jsc_value_is_boolean(result) && jsc_value_to_boolean(result);
      if (result) g_object_unref(result);
      return handled;
    };
    if (document != 0) {
      g_app->registry.DeliverAnswer(document, uid, call);
    } else {
      g_app->registry.DeliverPush(webkit_web_page_get_id(page), uid, g_app->policy, call);
    }
    return TRUE;
  });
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
  Guarded("OnConsoleMessage", [&] {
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
  });
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  Guarded("OnPageCreated", [&] {
    g_signal_connect(page, "user-message-received", G_CALLBACK(&OnPageMessage), nullptr);
    if (g_app->log_page_errors || g_app->page_console) {
      g_signal_connect(page, "console-message-sent", G_CALLBACK(&OnConsoleMessage), nullptr);
    }
    // A closed window's documents go with it, unload events or not.
    g_object_weak_ref(G_OBJECT(page), [](gpointer id, GObject*) { g_app->registry.ClosePage(GPOINTER_TO_SIZE(id)); },
                      GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kBridgeReadyMessage, nullptr), nullptr, nullptr,
                                         nullptr);
  });
}

}  // namespace
}  // namespace Adapter
}  // namespace Qor

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* user_data) {
  using namespace Qor::Adapter;
  g_app = new ClientApp;
  g_app->extension = extension;
  const char* options = "";
  const char* exe_dir = "";
  const char* origins = "";
  const char* home_url = "";
  gboolean log_page_errors = TRUE;
  gboolean page_console = FALSE;
  if (user_data && g_variant_is_of_type(const_cast<GVariant*>(user_data), G_VARIANT_TYPE(kExtensionDataParameters))) {
    g_variant_get(const_cast<GVariant*>(user_data), "(&s&s&s&sbb)", &options, &exe_dir, &origins, &home_url,
                  &log_page_errors, &page_console);
  }
  g_app->log_page_errors = log_page_errors;
  g_app->page_console = page_console;
  g_app->startup_options = options;
  g_app->exe_dir = exe_dir;
  g_app->policy = OriginPolicy(origins, home_url);
  if (!g_app->exe_dir.empty()) {
    logging::InitLogging(logging::DailyLogFileName(g_app->exe_dir, platform::LocalTime(std::time(nullptr))));
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(&OnWindowObjectCleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(&OnPageCreated), nullptr);
}
