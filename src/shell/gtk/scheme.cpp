// app://localhost/…: the embedded interface, inflated on request (shell/assets.hpp). The scheme
// is secure and CORS-enabled so that the bundle's module script (loaded with crossorigin) runs.
#include "shell/assets.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/startup_trace.hpp"

#include <optional>
#include <string>

namespace tabvista::shell::gtk {

namespace {

// Each request is finished exactly once, either with an error or with a 200 response. The finish
// calls take what they need from the objects passed in, so the references made here are dropped at
// the end even though the body may be read later.
void serve(WebKitURISchemeRequest* request, gpointer) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
    const bool ours = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "localhost") == 0;
    if (uri != nullptr) {
        g_uri_unref(uri);
    }
    std::optional<ServedFile> file;
    if (ours && path != nullptr) {
        file = serve_asset(path);
    }
    if (!file) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                    path != nullptr ? path : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // The bytes are handed over without a copy. The string moves to the heap because the stream
    // may read it after this function returns, and it is deleted with the last reference to the
    // GBytes. Only the body is moved out, so the MIME type can still be read from file below.
    auto* body = new std::string(std::move(file->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, file->mime_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    // The response takes ownership of these headers when they are set, which is why they are not
    // released below.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : kServedHeaders) {
        soup_message_headers_append(headers, name, value);
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    if (startup_tracing()) {
        startup_mark(std::string("served ") + path);
    }
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

} // namespace

void register_app_scheme(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

} // namespace tabvista::shell::gtk
