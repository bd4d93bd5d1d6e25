// The page's two script message handlers: "invoke" carries backend commands to the command
// thread, "shell" carries shell services, handled on the main loop. Both take the text
// {"name", "args"} and are answered with JSON text that the page parses itself: handing large
// results over as text is far faster than as structured script values.
#include "invoke/json_text.hpp"
#include "shell/bridge_message.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/services.hpp"

#include <optional>
#include <string>

namespace tabvista::shell::gtk {

namespace {

struct Route {
    Shell* shell;
    std::string label;
};

// The request the page posted, or nothing when it posted something else (then the page has its
// answer already).
std::optional<BridgeMessage> read_request(JSCValue* value, WebKitScriptMessageReply* reply) {
    std::string text;
    if (jsc_value_is_string(value)) {
        gchar* chars = jsc_value_to_string(value);
        text = chars;
        g_free(chars);
    }
    auto message = read_bridge_message(text);
    if (auto* error = std::get_if<std::string>(&message)) {
        reply_error(reply, *error);
        return std::nullopt;
    }
    return std::move(std::get<BridgeMessage>(message));
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer data) {
    auto* route = static_cast<Route*>(data);
    std::optional<BridgeMessage> request = read_request(value, reply);
    if (!request) {
        return TRUE;
    }
    auto held = std::make_shared<HeldReply>(reply, jsc_value_get_context(value));
    route->shell->commands().post(std::move(request->name), std::move(request->args),
                                  [held](Outcome outcome) {
                                      run_on_main([held, outcome = std::move(outcome)] {
                                          if (outcome.ok) {
                                              held->json(outcome.text);
                                          } else {
                                              held->error(outcome.text);
                                          }
                                      });
                                  });
    return TRUE;
}

gboolean on_shell(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                  gpointer data) {
    auto* route = static_cast<Route*>(data);
    if (const std::optional<BridgeMessage> request = read_request(value, reply)) {
        handle_service(*route->shell, route->label, request->name, request->args,
                       std::make_shared<HeldReply>(reply, jsc_value_get_context(value)));
    }
    return TRUE;
}

void connect_handler(WebKitUserContentManager* manager, const char* name, GCallback callback,
                     Route route) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, name, nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + name;
    g_signal_connect_data(
        manager, signal.c_str(), callback, new Route(std::move(route)),
        [](gpointer data, GClosure*) { delete static_cast<Route*>(data); }, GConnectFlags{});
}

} // namespace

void connect_bridge(Shell& shell, WebKitUserContentManager* manager, const std::string& label) {
    connect_handler(manager, "invoke", G_CALLBACK(on_invoke), Route{&shell, label});
    connect_handler(manager, "shell", G_CALLBACK(on_shell), Route{&shell, label});
}

void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json) {
    JSCValue* value = jsc_value_new_string(context, json.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

void reply_error(WebKitScriptMessageReply* reply, const std::string& message) {
    // The page receives the error as a string, which must be valid UTF-8 whatever SQLite or
    // the file system put into it.
    webkit_script_message_reply_return_error_message(reply,
                                                     json_text::to_valid_utf8(message).c_str());
}

} // namespace tabvista::shell::gtk
