// The GTK 3 + WebKitGTK shell: windows by label, each showing one page of the embedded interface;
// the command bridge; events to every window; shell services. Everything here runs on the GTK
// main loop except emit(), which any thread may call.
#pragma once

#include "invoke/event_sink.hpp"
#include "shell/command_thread.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tabvista::shell::gtk {

// Runs `work` on the GTK main loop; callable from any thread.
void run_on_main(std::function<void()> work);

struct WindowSpec {
    std::string label;
    std::string page_path; // "/" or "/editor/sql"
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
};

class Shell {
public:
    Shell(Dispatcher& dispatcher, bool automation);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Creates the window, or brings the existing one with that label to the front.
    WebKitWebView* open_window(const WindowSpec& spec);
    bool focus_window(const std::string& label);
    std::vector<std::string> window_labels() const;
    GtkWindow* window(const std::string& label) const;

    // Runs `script` in the page of every open window.
    void run_script_everywhere(const std::string& script);
    void deliver_event(const std::string& window_label, std::string_view name,
                       const nlohmann::json& payload);

    CommandThread& commands() { return commands_; }
    bool automation() const { return automation_; }

private:
    struct Window {
        GtkWindow* window;
        WebKitWebView* view;
    };

    WebKitWebView* create_view(const std::string& label);
    void forget_window(const std::string& label);

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer);

    CommandThread commands_;
    bool automation_;
    WebKitWebContext* context_;
    std::map<std::string, Window> windows_;
    bool main_view_claimed_ = false;
    int automation_windows_ = 0;
};

// The sink the dispatcher's workers emit to: every event goes to every window.
class WindowEvents : public EventSink {
public:
    // On the main loop, before it runs: events are only delivered there.
    void attach(Shell* shell) { shell_ = shell; }
    void emit(std::string_view name, const nlohmann::json& payload) override;

private:
    Shell* shell_ = nullptr;
};

// The app:// scheme that serves the embedded interface.
void register_app_scheme(WebKitWebContext* context);
inline constexpr const char* kAppOrigin = "app://localhost";

// Wires the page's script message handlers of one view to the command thread and the services.
void connect_bridge(Shell& shell, WebKitUserContentManager* manager, const std::string& label);

// Shell services ("version", "open_dialog", …). `reply` is answered exactly once, maybe later.
void handle_service(Shell& shell, const std::string& window_label, const std::string& name,
                    const nlohmann::json& args, WebKitScriptMessageReply* reply,
                    JSCContext* context);

// Answers a page's message with JSON text, or rejects it with an error string.
void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json);
void reply_error(WebKitScriptMessageReply* reply, const std::string& message);

// A page's message kept for an answer that comes later (from the command thread, a dialog or
// the clipboard): holds the reply and the script context the answer is made in.
struct HeldReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;

    HeldReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ~HeldReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    void json(const std::string& text) const { reply_json(reply, context, text); }
    void error(const std::string& message) const { reply_error(reply, message); }
};

// Delivers files dropped on the view to its page as the "shell-drop" event.
void connect_drop(Shell& shell, WebKitWebView* view, const std::string& label);

// Keeps GTK's dark-theme preference in step with the desktop's colour-scheme setting, so that
// pages see the system's appearance.
void follow_desktop_appearance();

} // namespace tabvista::shell::gtk
