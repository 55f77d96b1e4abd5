#include "adapter/webkit/bytes_scheme.h"

#include <utility>

#include "adapter/edge_guard.h"
#include "common/pln_interface.h"

namespace Qor {
namespace Adapter {

namespace {

BytesSchemeRequest ReadRequest(WebKitURISchemeRequest* request, size_t limit) {
  BytesSchemeRequest read;
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  read.url = uri ? uri : "";
  read.method = method ? method : "";
  goffset declared = 0;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    read.origin = origin ? origin : "";
    declared = soup_message_headers_get_content_length(headers);
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return read;
  // The body is in memory already (WebKit hands the fetch's whole body
  // over): read at once, into room for its declared length and a byte
  // more (no copy as it grows), then in large steps, up to one past the limit.
  constexpr size_t kStep = size_t{1} << 20;
  size_t first = declared > 0 && static_cast<guint64>(declared) <= limit ? static_cast<size_t>(declared) + 1 : kStep;
  for (size_t step = first;; step = kStep) {
    size_t at = read.body.size();
    if (at > limit) break;
    read.body.resize(at + step);
    gsize got = 0;
    gboolean ok = g_input_stream_read_all(body, read.body.data() + at, step, &got, nullptr, nullptr);
    read.body.resize(at + got);
    if (!ok || got < step) break;
  }
  g_object_unref(body);
  return read;
}

void Finish(WebKitURISchemeRequest* request, BytesStatus status, std::vector<uint8_t> body) {
  auto* owned = new std::vector<uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); },
                                             owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(
      response, status == BytesStatus::kAnswered ? "application/octet-stream" : "text/plain; charset=utf-8");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The ticket decided who may have the answer: the fetching page reads it
  // whatever its origin ("null" for file: pages).
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void OnRequest(WebKitURISchemeRequest* request, gpointer handler) {
  Guarded("OnBytesSchemeRequest", [&] {
    if (!UiThread::Check("OnBytesSchemeRequest")) return;
    g_object_ref(request);
    (*static_cast<BytesSchemeHandler*>(handler))(
        ReadRequest(request, PLN_MAX_BYTES_REQUEST), [request](BytesStatus status, std::vector<uint8_t> body) {
          Finish(request, status, std::move(body));
          g_object_unref(request);
        });
  });
}

}  // namespace

void RegisterBytesScheme(WebKitWebContext* context, BytesSchemeHandler handler) {
  webkit_web_context_register_uri_scheme(context, kBytesScheme, &OnRequest, new BytesSchemeHandler(std::move(handler)),
                                         [](gpointer data) { delete static_cast<BytesSchemeHandler*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Fetched from the app's https: and file: pages alike.
  webkit_security_manager_register_uri_scheme_as_secure(security, kBytesScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBytesScheme);
}

}  // namespace Adapter
}  // namespace Qor
