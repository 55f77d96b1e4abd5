/*
 * Serves the byte channel's custom scheme on WebKitGTK. OnRequest, on the UI thread, reads each
 * request's address, method, Origin header and body into a BytesSchemeRequest. It passes that to
 * the registered handler together with a reply; calling the reply builds a response from the
 * bytes, status and headers and finishes the request. The request holds an extra reference from
 * arrival until that reply.
 */
#include "adapter/webkit/bytes_scheme.h"

#include <optional>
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
  std::optional<uint64_t> declared;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    const char* origin = soup_message_headers_get_one(headers, "Origin");
    read.origin = origin ? origin : "";
    goffset length = soup_message_headers_get_content_length(headers);
    // A length of zero or less leaves no declared size for ReadBytesBody to go by.
    if (length > 0) declared = static_cast<uint64_t>(length);
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) return read;
  // In memory already: WebKit hands the fetch's whole body over.
  read.body = ReadBytesBody(declared, limit, [&](uint8_t* into, size_t room) {
    gsize got = 0;
    // Read errors are not reported; `got` holds what was read before one, and that count is
    // returned.
    g_input_stream_read_all(body, into, room, &got, nullptr, nullptr);
    return static_cast<size_t>(got);
  });
  // The body stream came with a reference of its own, released here.
  g_object_unref(body);
  return read;
}

void Finish(WebKitURISchemeRequest* request, BytesStatus status, std::vector<uint8_t> body) {
  // The vector moves to the heap and GBytes wraps its data without a copy, deleting it when the
  // last reference goes.
  auto* owned = new std::vector<uint8_t>(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::vector<uint8_t>*>(data); },
                                             owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // The stream and response hold what they need, so these local references are dropped.
  g_bytes_unref(bytes);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : BytesResponseHeaders(status)) soup_message_headers_append(headers, name, value);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes them
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void OnRequest(WebKitURISchemeRequest* request, gpointer handler) {
  Guarded("OnBytesSchemeRequest", [&] {
    if (!UiThread::Check("OnBytesSchemeRequest")) return;
    // Kept alive past this signal so that the reply can come later; the reply releases it after
    // finishing.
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
  // The handler lives on the heap until the context frees it through the destroy function.
  webkit_web_context_register_uri_scheme(context, kBytesScheme, &OnRequest, new BytesSchemeHandler(std::move(handler)),
                                         [](gpointer data) { delete static_cast<BytesSchemeHandler*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Fetched from the app's https: and file: pages alike.
  webkit_security_manager_register_uri_scheme_as_secure(security, kBytesScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBytesScheme);
}

}  // namespace Adapter
}  // namespace Qor
