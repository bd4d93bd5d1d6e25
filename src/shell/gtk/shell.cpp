#include "shell/app_info.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/startup_trace.hpp"

#include <gtk/gtk.h>

#include <string_view>
#include <utility>

namespace tabvista::shell::gtk {

namespace {

// Must return G_SOURCE_REMOVE: g_main_context_invoke_full repeats its function for as long as that
// returns TRUE, so the work would run again and again. The heap copy is freed by delete_work, not
// here.
gboolean run_work(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_work(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// The slash after the origin matters: without it, a URI whose host merely begins with the app's
// host name would pass too. A null URI counts as foreign.
bool is_app_uri(const char* uri) {
    return uri != nullptr && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

// Only the app's own pages may be shown: a link, a script or a file dropped on the page must not
// take the window anywhere else, and no page may open windows by itself.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the response to WebKit's default handling, while TRUE below tells it that the
    // decision has been made here.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // With the other two decision types handled above, only a navigation action is left, so this
    // cast fits.
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (is_app_uri(webkit_uri_request_get_uri(request))) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// The page draws its own context menus; the web view's never opens.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    return TRUE;
}

// Start-up tracing only: when the page's load passes each stage.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    static constexpr const char* kEvents[] = {"load-started", "load-redirected", "load-committed",
                                              "load-finished"};
    startup_mark(std::string(kEvents[event]) + " " + webkit_web_view_get_uri(view));
}

// Only starts the evaluation. No callback is passed, so the script's result and any error it
// raises are dropped.
void run_script(WebKitWebView* view, const std::string& script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

// On the thread that owns the main context the work runs before this returns; from another thread
// it is queued and runs later. Callers must not count on either, and whatever the work captures
// has to live until then.
void run_on_main(std::function<void()> work) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_work,
                               new std::function<void()>(std::move(work)), delete_work);
}

void WindowEvents::emit(std::string_view name, const nlohmann::json& payload) {
    run_on_main([this, script = event_script(name, payload), used = recent_use_of(name, payload)] {
        if (used) {
            add_recent_file(*used);
        }
        if (shell_ != nullptr) {
            shell_->run_script_everywhere(script);
        }
    });
}

Shell::Shell(Dispatcher& dispatcher, bool automation, GtkApplication* application)
    : commands_(dispatcher), automation_(automation), application_(application),
      // Nothing is remembered between runs: no cookies, caches or storage on disk.
      context_(webkit_web_context_new_ephemeral()) {
    register_app_scheme(context_);
    if (automation_) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

WebKitWebView* Shell::create_view(const std::string& label) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    connect_bridge(*this, manager, label);

    WebKitSettings* settings = webkit_settings_new();
    // Page logs ("CSV保存完了: …") reach the terminal the program was started from.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, automation_);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The pages are drawn on the CPU. The grid paints its own canvas and nothing on the pages
    // gains from the GPU's layers; without a GPU (a software GL driver, a virtual display) the
    // GPU path costs the web process about 100 MB more and a few hundred milliseconds for each
    // frame that shows new content, the start screen's first one among them.
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", manager, "settings",
        settings, "is-controlled-by-automation", automation_ ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(manager);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
    connect_drop(*this, view, label);
    return view;
}

WebKitWebView* Shell::open_view(const WindowSpec& spec) {
    if (const auto found = windows_.find(spec.label); found != windows_.end()) {
        gtk_window_present(found->second.window);
        return found->second.view;
    }
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (application_ != nullptr) {
        gtk_window_set_application(window, application_);
    }
    gtk_window_set_title(window, spec.title.c_str());
    gtk_window_set_default_size(window, spec.width, spec.height);
    if (spec.min_width > 0 || spec.min_height > 0) {
        GdkGeometry geometry{};
        geometry.min_width = spec.min_width;
        geometry.min_height = spec.min_height;
        gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    WebKitWebView* view = create_view(spec.label);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    windows_[spec.label] = Window{window, view};

    struct Closing {
        Shell* shell;
        std::string label;
    };
    g_signal_connect_data(
        window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* closing = static_cast<Closing*>(data);
            closing->shell->forget_window(closing->label);
        }),
        new Closing{this, spec.label},
        [](gpointer data, GClosure*) { delete static_cast<Closing*>(data); }, GConnectFlags{});
    // A page or an automation session closing its view closes the window with it.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);

    if (startup_tracing()) {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    }
    if (spec.label == kMainWindowLabel) {
        // A page loaded anew listens to nothing yet: handed-over files wait until it asks.
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             if (event == WEBKIT_LOAD_STARTED) {
                                 static_cast<Shell*>(data)->main_page_listens_ = false;
                             }
                         }),
                         this);
    }
    startup_mark("view-created");
    webkit_web_view_load_uri(view, (std::string(kAppOrigin) + spec.page_path).c_str());
    gtk_widget_show_all(GTK_WIDGET(window));
    startup_mark("window-shown");
    return view;
}

void Shell::forget_window(const std::string& label) {
    windows_.erase(label);
    // The program ends with its main window.
    if (label == kMainWindowLabel) {
        if (application_ != nullptr) {
            g_application_quit(G_APPLICATION(application_));
        } else {
            gtk_main_quit();
        }
    }
    // The console's results go with the window that showed them (a read still filling one stops).
    if (label == kConsoleWindowLabel) {
        commands_.post("invoke_console_drop", {{"all", true}}, [](const Outcome&) {});
    }
}

bool Shell::focus_window(const std::string& label) {
    const auto found = windows_.find(label);
    if (found == windows_.end()) {
        return false;
    }
    gtk_window_present(found->second.window);
    return true;
}

std::vector<std::string> Shell::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) {
        labels.push_back(label);
    }
    return labels;
}

GtkWindow* Shell::window(const std::string& label) const {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.window;
}

void Shell::set_window_title(const std::string& label, const std::string& title) {
    if (GtkWindow* found = window(label)) {
        gtk_window_set_title(found, title.c_str());
    }
}

std::optional<std::string> Shell::window_title(const std::string& label) const {
    GtkWindow* found = window(label);
    const char* title = found != nullptr ? gtk_window_get_title(found) : nullptr;
    return title != nullptr ? std::optional<std::string>(title) : std::nullopt;
}

void Shell::open_handed_over(std::vector<std::string> paths) {
    if (main_page_listens_) {
        deliver_event(kMainWindowLabel, "shell-open", {{"paths", paths}});
    } else {
        opened_paths_.insert(opened_paths_.end(), paths.begin(), paths.end());
    }
    present_main_window();
}

void Shell::present_main_window() {
    if (GtkWindow* main = window(kMainWindowLabel)) {
        gtk_window_present(main);
    }
}

std::vector<std::string> Shell::take_opened_paths() {
    main_page_listens_ = true;
    return std::exchange(opened_paths_, {});
}

std::vector<RecentFile> Shell::recent_files(std::size_t limit) const {
    return tabvista_recent_files(limit);
}

void Shell::run_script_everywhere(const std::string& script) {
    for (const auto& [label, window] : windows_) {
        run_script(window.view, script);
    }
}

// Reaches one window and drops the event if that window is gone. Unlike WindowEvents::emit it does
// not switch threads, so call it on the main one.
void Shell::deliver_event(const std::string& window_label, std::string_view name,
                          const nlohmann::json& payload) {
    const auto found = windows_.find(window_label);
    if (found == windows_.end()) {
        return;
    }
    run_script(found->second.view, event_script(name, payload));
}

// Test build only: a WebDriver session drives the windows this program opens. Its first
// browsing context is the main window, whose page is already running with the command-line
// files; later ones are new windows.
void Shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "tabvista");
    webkit_application_info_set_version(info, TABVISTA_VERSION_MAJOR, TABVISTA_VERSION_MINOR,
                                        TABVISTA_VERSION_PATCH);
    // The session keeps its own reference to the info, so the local one is released next. The
    // Shell pointer in data is passed on to the create-web-view handler.
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebView* Shell::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (!shell->main_view_claimed_) {
        if (const auto found = shell->windows_.find(kMainWindowLabel);
            found != shell->windows_.end()) {
            shell->main_view_claimed_ = true;
            return found->second.view;
        }
    }
    WindowSpec spec;
    spec.label = "automation-" + std::to_string(++shell->automation_windows_);
    spec.page_path = "/";
    spec.title = kProductName;
    return shell->open_view(spec);
}

} // namespace tabvista::shell::gtk
