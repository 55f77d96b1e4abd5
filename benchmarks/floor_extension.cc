// The floor's page side: `floor.send(text, done)` sends "Request" to the
// browser side, which answers at once; `floor.mark(text)` and `floor.report(text)`
// tell the minimal program what the bench needs. Nothing else.
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

WebKitWebPage* g_page = nullptr;
JSCValue* g_pending = nullptr;

// Wraps `text` as a one-string tuple and sends it from `g_page` under `name`; no reply is awaited
// here, since answers come back as separate "Response" messages handled by OnMessage.
void Send(const char* name, const char* text) {
  webkit_web_page_send_message_to_view(g_page, webkit_user_message_new(name, g_variant_new("(s)", text)), nullptr,
                                       nullptr, nullptr);
}

// Only one request is outstanding at a time: a new `floor.send` drops the reference to any earlier
// `done`, so only the latest callback ever receives an answer.
void FloorSend(const char* text, JSCValue* done, gpointer) {
  if (g_pending) g_object_unref(g_pending);
  g_pending = JSC_VALUE(g_object_ref(done));
  Send("Request", text);
}

// `floor.mark` and `floor.report`: the text goes on under the message name given.
void Forward(const char* text, gpointer name) { Send(static_cast<const char*>(name), text); }

gboolean OnMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  // FALSE leaves a foreign message, or a Response with no request waiting, to other handlers.
  if (g_strcmp0(webkit_user_message_get_name(message), "Response") != 0 || !g_pending) return FALSE;
  const char* text;
  // "&s" borrows the string from the message's parameters, so `text` is used only while `message`
  // is alive, within this call.
  g_variant_get(webkit_user_message_get_parameters(message), "(&s)", &text);
  // `g_pending` is cleared before `done` runs, so a `floor.send` made from inside the callback
  // stores its new callback without it being wiped or released here.
  JSCValue* done = g_pending;
  g_pending = nullptr;
  JSCValue* result = jsc_value_function_call(done, G_TYPE_STRING, text, G_TYPE_NONE);
  g_object_unref(result);
  g_object_unref(done);
  return TRUE;
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // The last page whose window object was cleared is the one `floor.send`, `mark` and `report`
  // send from.
  g_page = page;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* floor = jsc_value_new_object(context, nullptr, nullptr);
  // JavaScript calls `send(text, done)`: the first argument arrives as a C string, the second as a
  // JSCValue that OnMessage later calls with the answer string.
  JSCValue* send = jsc_value_new_function(context, "send", G_CALLBACK(FloorSend), nullptr, nullptr, G_TYPE_NONE, 2,
                                          G_TYPE_STRING, JSC_TYPE_VALUE);
  // The user data is the message name, so one Forward serves both `mark` ("Mark") and `report`
  // ("Report").
  JSCValue* mark = jsc_value_new_function(context, "mark", G_CALLBACK(Forward), const_cast<char*>("Mark"), nullptr,
                                          G_TYPE_NONE, 1, G_TYPE_STRING);
  JSCValue* report = jsc_value_new_function(context, "report", G_CALLBACK(Forward), const_cast<char*>("Report"),
                                            nullptr, G_TYPE_NONE, 1, G_TYPE_STRING);
  jsc_value_object_set_property(floor, "send", send);
  jsc_value_object_set_property(floor, "mark", mark);
  jsc_value_object_set_property(floor, "report", report);
  jsc_context_set_value(context, "floor", floor);
  // Once stored in `floor` and in the context, the local references are no longer needed and are
  // dropped.
  for (JSCValue* value : {send, mark, report, floor}) g_object_unref(value);
  g_object_unref(context);
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  // Answers arrive per page, so every page created gets the handler.
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnMessage), nullptr);
}

}  // namespace

// Entry point WebKit calls when it loads the extension: `floor` is installed whenever a frame's
// window object is cleared in the default script world, and each new page gets the handler for
// answers from the browser side.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
}
