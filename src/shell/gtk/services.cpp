// Shell services the pages ask for: the version, window titles, the Documents folder, the open
// and save dialogs, clipboard text and windows by label. Each answers its reply exactly once;
// dialogs and the clipboard answer later, from their own callbacks.
#include "invoke/json_dump.hpp"
#include "shell/app_info.hpp"
#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tabvista::shell::gtk {

namespace {

using nlohmann::json;

class BadArgs : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string string_arg(const json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end() || !found->is_string()) {
        throw BadArgs(std::string("missing string argument \"") + key + "\"");
    }
    return found->get<std::string>();
}

int int_arg(const json& args, const char* key, int fallback) {
    const auto found = args.find(key);
    if (found == args.end() || found->is_null()) {
        return fallback;
    }
    if (!found->is_number_integer() || found->get<long long>() <= 0 ||
        found->get<long long>() > 100000) {
        throw BadArgs(std::string("argument \"") + key + "\" must be a positive whole number");
    }
    return found->get<int>();
}

std::string documents_folder() {
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) {
        return documents;
    }
    const std::string home = g_get_home_dir();
    const std::string fallback = home + "/Documents";
    return g_file_test(fallback.c_str(), G_FILE_TEST_IS_DIR) ? fallback : home;
}

// "csv" matches report.csv and REPORT.CSV alike; "*" matches every file.
std::string pattern_for(const std::string& extension) {
    if (extension == "*") {
        return "*";
    }
    std::string pattern = "*.";
    for (const char c : extension) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const json& args) {
    const auto filters = args.find("filters");
    if (filters == args.end() || filters->is_null()) {
        return;
    }
    if (!filters->is_array()) {
        throw BadArgs("argument \"filters\" must be a list");
    }
    for (const json& filter : *filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, string_arg(filter, "name").c_str());
        const auto extensions = filter.find("extensions");
        if (extensions == filter.end() || !extensions->is_array()) {
            g_object_ref_sink(gtk_filter);
            g_object_unref(gtk_filter);
            throw BadArgs("a filter needs a list \"extensions\"");
        }
        for (const json& extension : *extensions) {
            if (extension.is_string()) {
                gtk_file_filter_add_pattern(gtk_filter,
                                            pattern_for(extension.get<std::string>()).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

struct DialogRun {
    std::unique_ptr<HeldReply> pending;
    bool multiple;
};

void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (run->multiple) {
            answer = json::array();
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* item = names; item != nullptr; item = item->next) {
                answer.push_back(static_cast<const char*>(item->data));
            }
            g_slist_free_full(names, g_free);
        } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            answer = name;
            g_free(name);
        }
    }
    run->pending->json(dump_json(answer));
    g_object_unref(dialog);
}

void show_file_dialog(Shell& shell, const std::string& label, bool save, const json& args,
                      std::unique_ptr<HeldReply> pending) {
    const bool multiple = !save && args.value("multiple", false);
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        save ? "保存" : "開く", shell.window(label),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    try {
        add_filters(chooser, args);
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            const std::string default_path = args.value("defaultPath", std::string());
            if (!default_path.empty()) {
                if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
                    gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
                } else {
                    const std::filesystem::path path(default_path);
                    if (path.has_parent_path()) {
                        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
                    }
                    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
                }
            }
        } else {
            gtk_file_chooser_set_select_multiple(chooser, multiple ? TRUE : FALSE);
        }
    } catch (...) {
        g_object_unref(dialog);
        throw;
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    auto* run = new DialogRun{std::move(pending), multiple};
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<HeldReply> pending(static_cast<HeldReply*>(data));
    const json answer = text != nullptr ? json(text) : json(nullptr);
    pending->json(dump_json(answer));
}

// Test build only: what a test needs to stand in for the user at the desktop.
bool handle_test_service(Shell& shell, const std::string& label, const std::string& name,
                         const json& args, HeldReply& pending) {
    if (name == "test_prefer_dark") {
        // What the desktop does when the user switches between light and dark.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     args.value("dark", false) ? TRUE : FALSE, nullptr);
    } else if (name == "test_window_title") {
        // WebDriver reads the document's title; the window's own is the shell's.
        GtkWindow* window = shell.window(args.value("label", label));
        const char* title = window != nullptr ? gtk_window_get_title(window) : nullptr;
        pending.json((title != nullptr ? json(title) : json(nullptr)).dump());
        return true;
    } else {
        return false;
    }
    pending.json("null");
    return true;
}

} // namespace

void handle_service(Shell& shell, const std::string& window_label, const std::string& name,
                    const json& args, WebKitScriptMessageReply* reply, JSCContext* context) {
    // Only the main window's page may use the shell; other windows' pages (the console) get
    // the backend's commands and nothing more.
    if (window_label != kMainWindowLabel) {
        reply_error(reply, "Shell service " + name + " is not available in this window");
        return;
    }
    auto pending = std::make_unique<HeldReply>(reply, context);
    const auto answer = [&](const json& value) {
        reply_json(reply, context, dump_json(value));
    };
    try {
        if (name == "version") {
            answer(kVersion);
        } else if (name == "set_title") {
            const std::string target = args.value("label", window_label);
            GtkWindow* window = shell.window(target);
            if (window == nullptr) {
                throw BadArgs("no window \"" + target + "\"");
            }
            gtk_window_set_title(window, string_arg(args, "title").c_str());
            answer(nullptr);
        } else if (name == "documents_dir") {
            answer(documents_folder());
        } else if (name == "open_dialog" || name == "save_dialog") {
            show_file_dialog(shell, window_label, name == "save_dialog", args, std::move(pending));
        } else if (name == "clipboard_text") {
            gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                       on_clipboard_text, pending.release());
        } else if (name == "set_clipboard_text") {
            // For a copy the page finishes after its copy event is over (rows it first had to
            // read), when the event's own clipboard data can no longer be written.
            const std::string text = string_arg(args, "text");
            gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                                   static_cast<gint>(text.size()));
            answer(nullptr);
        } else if (name == "open_window") {
            WindowSpec spec;
            spec.label = string_arg(args, "label");
            spec.page_path = string_arg(args, "path");
            if (!spec.page_path.starts_with('/')) {
                throw BadArgs("argument \"path\" must start with /");
            }
            spec.title = args.value("title", std::string(kProductName));
            spec.width = int_arg(args, "width", 800);
            spec.height = int_arg(args, "height", 600);
            shell.open_window(spec);
            answer(nullptr);
        } else if (name == "focus_window") {
            const std::string label = string_arg(args, "label");
            if (!shell.focus_window(label)) {
                throw BadArgs("no window \"" + label + "\"");
            }
            answer(nullptr);
        } else if (name == "list_windows") {
            answer(shell.window_labels());
        } else if (!shell.automation() ||
                   !handle_test_service(shell, window_label, name, args, *pending)) {
            reply_error(reply, "Shell service " + name + " not found");
        }
    } catch (const std::exception& error) {
        reply_error(reply, "shell service " + name + ": " + error.what());
    }
}

} // namespace tabvista::shell::gtk
