// The floor of the bridge benchmark: a minimal WebKitGTK program that loads
// the same page and answers every "Request" user message at once, on the UI
// thread, with no dispatch, and serves every POST to its own custom scheme
// (floorbytes:) with the body it brought. Usage: bridge_floor <page file>
// <extension dir>.
// Writes like benchsink.pln: $QOR_BENCH_MARK and $QOR_BENCH_OUT.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void WriteTo(const char* variable, const std::string& text) {
  if (const char* path = std::getenv(variable)) std::ofstream(path) << text;
}

gboolean OnMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  const char* text = "";
  g_variant_get(webkit_user_message_get_parameters(message), "(&s)", &text);
  if (g_strcmp0(name, "Request") == 0) {
    // "#len#<text>": arguments only, answered with their length.
    std::string sized = g_str_has_prefix(text, "#len#") ? std::to_string(strlen(text) - 5) : std::string();
    webkit_web_view_send_message_to_page(
        view, webkit_user_message_new("Response", g_variant_new("(s)", sized.empty() ? text : sized.c_str())), nullptr,
        nullptr, nullptr);
  } else if (g_strcmp0(name, "Mark") == 0) {
    WriteTo("QOR_BENCH_MARK", text);
  } else if (g_strcmp0(name, "Report") == 0) {
    WriteTo("QOR_BENCH_OUT", text);
  }
  return TRUE;
}

// The bytes a fetch of floorbytes: brought, as its answer.
void OnBytes(WebKitURISchemeRequest* request, gpointer) {
  std::string* body = new std::string;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[1 << 20];
    gsize got = 0;
    while (g_input_stream_read_all(stream, chunk, sizeof(chunk), &got, nullptr, nullptr) && got > 0) {
      body->append(chunk, got);
      if (got < sizeof(chunk)) break;
    }
    g_object_unref(stream);
  }
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* answer = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(answer, static_cast<gint64>(g_bytes_get_size(bytes)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(answer);
  g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !gtk_init_check(&argc, &argv)) return 2;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_set_web_extensions_directory(context, argv[2]);
  webkit_web_context_register_uri_scheme(context, "floorbytes", OnBytes, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floorbytes");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floorbytes");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "user-message-received", G_CALLBACK(OnMessage), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  gtk_main();
  return 0;
}
