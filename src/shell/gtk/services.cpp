// The GTK side of the shell services (shell/services.hpp decodes them and answers): the
// Documents folder, the open and save dialogs, clipboard text and the dark-mode preference.
#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>

namespace tabvista::shell::gtk {

namespace {

// "csv" matches report.csv and REPORT.CSV alike; "*" matches every file.
std::string pattern_for(const std::string& extension) {
    // Only an extension that is exactly "*" is a wildcard; a star inside a longer one is matched
    // literally.
    if (extension == "*") {
        return "*";
    }
    // GTK's filter patterns are case-sensitive, so each letter becomes a set of both cases: "csv"
    // gives "*.[cC][sS][vV]", and "mp3" gives "*.[mM][pP]3".
    std::string pattern = "*.";
    for (const char c : extension) {
        // The character functions are undefined for negative values, which bytes beyond ASCII have
        // where char is signed.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            // A glob character in brackets stands for itself: "c?" gives "*.[cC][?]".
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// The extensions of one filter are alternatives, and filters are offered in the order given. The
// chooser takes over each new filter's floating reference, so nothing is released here.
void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
        }
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

// What must outlive the call that shows the dialog: the callback, and whether one path or several
// are to be read back.
struct DialogRun {
    Platform::ChosenPaths done;
    bool multiple;
};

// Ends what show_modal began: it takes back the DialogRun, answers the callback once and drops the
// dialog's reference.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<DialogRun> run(static_cast<DialogRun*>(data));
    // Stays empty for any response but accept, so the callback can tell a cancelled dialog from an
    // accepted one, which always brings a list.
    std::optional<std::vector<std::string>> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        chosen.emplace();
        if (run->multiple) {
            GSList* names = gtk_file_chooser_get_filenames(chooser);
            for (GSList* item = names; item != nullptr; item = item->next) {
                chosen->push_back(static_cast<const char*>(item->data));
            }
            g_slist_free_full(names, g_free);
        } else if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
            chosen->push_back(name);
            g_free(name);
        }
    }
    run->done(std::move(chosen));
    g_object_unref(dialog);
}

// The caller owns the returned dialog. A null parent is allowed, as for a label with no window,
// and the null button labels select GTK's defaults.
GtkFileChooserNative* new_file_dialog(GtkWindow* parent, bool save) {
    return gtk_file_chooser_native_new(
        save ? "保存" : "開く", parent,
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
}

// Returns without waiting for the user. The run is copied to the heap for the response handler,
// which frees it.
void show_modal(GtkFileChooserNative* dialog, DialogRun run) {
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response),
                     new DialogRun(std::move(run)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Frees the callback after its single use. Null text is passed on as no value, while an empty
// string remains a value.
void on_clipboard_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<Platform::ClipboardText> done(static_cast<Platform::ClipboardText*>(data));
    (*done)(text != nullptr ? std::optional<std::string>(text) : std::nullopt);
}

} // namespace

// Tries the configured Documents folder, then Documents under the home folder, then the home
// folder itself. The configured one may be unset or name a folder that no longer exists, so it is
// checked too.
std::string Shell::documents_folder() const {
    if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
        documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) {
        return documents;
    }
    const std::string home = g_get_home_dir();
    const std::string fallback = home + "/Documents";
    return g_file_test(fallback.c_str(), G_FILE_TEST_IS_DIR) ? fallback : home;
}

void Shell::show_open_dialog(const std::string& parent, const OpenDialog& dialog,
                             ChosenPaths done) {
    GtkFileChooserNative* native = new_file_dialog(window(parent), false);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    add_filters(chooser, dialog.filters);
    // The same flag goes into the DialogRun: with several files selected, reading back a single
    // name would lose the others.
    gtk_file_chooser_set_select_multiple(chooser, dialog.multiple ? TRUE : FALSE);
    show_modal(native, DialogRun{std::move(done), dialog.multiple});
}

void Shell::show_save_dialog(const std::string& parent, const SaveDialog& dialog,
                             ChosenPaths done) {
    GtkFileChooserNative* native = new_file_dialog(window(parent), true);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    add_filters(chooser, dialog.filters);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!dialog.folder.empty()) {
        gtk_file_chooser_set_current_folder(chooser, dialog.folder.c_str());
    }
    // Only a suggestion typed into the name field; the file need not exist.
    if (!dialog.name.empty()) {
        gtk_file_chooser_set_current_name(chooser, dialog.name.c_str());
    }
    show_modal(native, DialogRun{std::move(done), false});
}

// The text arrives later through the main loop, so the callback is moved to the heap, where
// on_clipboard_text takes it over.
void Shell::read_clipboard_text(ClipboardText done) {
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_clipboard_text,
                               new ClipboardText(std::move(done)));
}

// GTK copies the text, so the caller's string need not outlive the call. The length is counted in
// bytes, not characters.
void Shell::set_clipboard_text(const std::string& text) {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                           static_cast<gint>(text.size()));
}

// The setting belongs to the default screen, not to one window, so it affects every window of the
// program.
void Shell::set_prefer_dark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                 dark ? TRUE : FALSE, nullptr);
}

} // namespace tabvista::shell::gtk
