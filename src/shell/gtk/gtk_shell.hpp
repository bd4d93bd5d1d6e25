// The GTK 3 + WebKitGTK shell: windows by label, each showing one page of the embedded interface;
// the command bridge; events to every window; the platform's side of the shell services
// (shell/platform.hpp). Everything here runs on the GTK main loop except emit() and run_on_main(),
// which any thread may call.
#pragma once

#include "invoke/event_sink.hpp"
#include "shell/assets.hpp"
#include "shell/command_thread.hpp"
#include "shell/platform.hpp"

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tabvista::shell::gtk {

// Runs `work` on the GTK main loop; callable from any thread.
void run_on_main(std::function<void()> work);

// The platform calls the shell services make (platform.hpp) are this class's; the windows are
// kept by label.
class Shell final : public Platform {
public:
    // `application` holds the windows and is quit with the main one; null for none.
    Shell(Dispatcher& dispatcher, bool automation, GtkApplication* application);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    GtkWindow* window(const std::string& label) const;

    // Runs `script` in the page of every open window.
    void run_script_everywhere(const std::string& script);
    void deliver_event(const std::string& window_label, std::string_view name,
                       const nlohmann::json& payload);

    CommandThread& commands() { return commands_; }

    // Files another start of the program handed over: opened by the main window's page (at once
    // when it listens, else once it asks), and the main window brought to the front.
    void open_handed_over(std::vector<std::string> paths);
    void present_main_window();

    // Platform (shell.cpp: windows)
    bool automation() const override { return automation_; }
    void open_window(const WindowSpec& spec) override { open_view(spec); }
    bool focus_window(const std::string& label) override;
    std::vector<std::string> window_labels() const override;
    bool has_window(const std::string& label) const override { return window(label) != nullptr; }
    void set_window_title(const std::string& label, const std::string& title) override;
    std::optional<std::string> window_title(const std::string& label) const override;
    // Platform (services.cpp: folders, dialogs, clipboard, appearance)
    std::string documents_folder() const override;
    void show_open_dialog(const std::string& parent, const OpenDialog& dialog,
                          ChosenPaths done) override;
    void show_save_dialog(const std::string& parent, const SaveDialog& dialog,
                          ChosenPaths done) override;
    void read_clipboard_text(ClipboardText done) override;
    void set_clipboard_text(const std::string& text) override;
    void set_prefer_dark(bool dark) override;
    std::vector<RecentFile> recent_files(std::size_t limit) const override;
    std::vector<std::string> take_opened_paths() override;

private:
    struct Window {
        GtkWindow* window;
        WebKitWebView* view;
    };

    // open_window, with the window's web view.
    WebKitWebView* open_view(const WindowSpec& spec);
    WebKitWebView* create_view(const std::string& label);
    void forget_window(const std::string& label);

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer);

    CommandThread commands_;
    bool automation_;
    GtkApplication* application_;
    // Handed-over files waiting for the main page, and whether it has asked for them yet (a new
    // page load asks again).
    std::vector<std::string> opened_paths_;
    bool main_page_listens_ = false;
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

// The app:// scheme that serves the embedded interface (kAppOrigin).
void register_app_scheme(WebKitWebContext* context);

// Wires the page's script message handlers of one view to the command thread and the services.
void connect_bridge(Shell& shell, WebKitUserContentManager* manager, const std::string& label);

// Answers a page's message with JSON text, or rejects it with an error string.
void reply_json(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& json);
void reply_error(WebKitScriptMessageReply* reply, const std::string& message);

// A page's message kept for an answer that comes later (from the command thread, a dialog or
// the clipboard): holds the reply and the script context the answer is made in.
class HeldReply final : public Reply {
public:
    HeldReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply_(webkit_script_message_reply_ref(r)), context_(JSC_CONTEXT(g_object_ref(c))) {}
    ~HeldReply() override {
        webkit_script_message_reply_unref(reply_);
        g_object_unref(context_);
    }
    HeldReply(const HeldReply&) = delete;
    HeldReply& operator=(const HeldReply&) = delete;

    void json(const std::string& text) const override { reply_json(reply_, context_, text); }
    void error(const std::string& message) const override { reply_error(reply_, message); }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

// Delivers files dropped on the view to its page as the "shell-drop" event.
void connect_drop(Shell& shell, WebKitWebView* view, const std::string& label);

// The desktop's recently used files (recent.cpp).
void add_recent_file(const RecentUseOf& used);
std::vector<RecentFile> tabvista_recent_files(std::size_t limit);
// Before the process ends: lets the recent manager write what was added last (at most a second).
void save_recent_files();

// Keeps GTK's dark-theme preference in step with the desktop's colour-scheme setting, so that
// pages see the system's appearance.
void follow_desktop_appearance();

} // namespace tabvista::shell::gtk
