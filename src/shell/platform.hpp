// What one desktop platform lends the shell's services: windows by label, file dialogs, the
// clipboard, the Documents folder. The services themselves (their names, the decoding of their
// arguments, what a page may ask and the answers) are the platform-independent table in
// services.hpp; a platform backend (src/shell/gtk/ today) implements this interface with its own
// toolkit. Every call is made on the platform's UI thread, and every callback must run there too.
#pragma once

#include "shell/recent_files.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tabvista::shell {

struct WindowSpec {
    std::string label;
    std::string page_path; // "/" or "/editor/sql"
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
};

// A dialog's filter: "CSV" with {"csv"} shows report.csv and REPORT.CSV; "*" matches every file.
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenDialog {
    bool multiple = false;
    std::vector<FileFilter> filters;
};

// Either may be empty: the platform's own choice then.
struct SaveDialog {
    std::string folder;
    std::string name;
    std::vector<FileFilter> filters;
};

class Platform {
public:
    // The chosen paths (one for a single choice), or nothing when the user cancelled.
    using ChosenPaths = std::function<void(std::optional<std::vector<std::string>>)>;
    using ClipboardText = std::function<void(std::optional<std::string>)>;

    // The test build, with WebDriver automation and the services only tests use.
    virtual bool automation() const = 0;

    // Creates the window, or brings the existing one with that label to the front.
    virtual void open_window(const WindowSpec& spec) = 0;
    // False when no window has that label.
    virtual bool focus_window(const std::string& label) = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    virtual bool has_window(const std::string& label) const = 0;
    virtual void set_window_title(const std::string& label, const std::string& title) = 0;
    // Nothing when there is no such window or it has no title.
    virtual std::optional<std::string> window_title(const std::string& label) const = 0;

    virtual std::string documents_folder() const = 0;

    // Modal to the window `parent`; `done` is called once, when the user has chosen.
    virtual void show_open_dialog(const std::string& parent, const OpenDialog& dialog,
                                  ChosenPaths done) = 0;
    virtual void show_save_dialog(const std::string& parent, const SaveDialog& dialog,
                                  ChosenPaths done) = 0;

    // `done` is called once, with nothing when the clipboard holds no text.
    virtual void read_clipboard_text(ClipboardText done) = 0;
    virtual void set_clipboard_text(const std::string& text) = 0;

    // Test build only: what the desktop does when the user switches between light and dark.
    virtual void set_prefer_dark(bool dark) = 0;

    // The files Tabvista opened lately, newest first, at most `limit` of them, from the desktop's
    // recently used files (which holds other programs' files too).
    virtual std::vector<RecentFile> recent_files(std::size_t limit) const = 0;

    // Files another start of the program handed over (one running program per desktop) that
    // the main window's page has not opened yet. The first call tells the platform that the
    // page listens: from then on it sends such files as the "shell-open" event instead.
    virtual std::vector<std::string> take_opened_paths() = 0;

protected:
    ~Platform() = default;
};

// The answer to one message a page posted: given exactly once, maybe later (from a dialog's or
// the clipboard's callback), as JSON text the page parses or as an error string.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void json(const std::string& text) const = 0;
    virtual void error(const std::string& message) const = 0;
};

} // namespace tabvista::shell
