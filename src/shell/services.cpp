/*
 * Answers the pages' shell calls: handle_service checks the window, finds the name in kServices
 * and runs its function with a Call, which bundles the platform, the arguments and the reply. The
 * argument helpers throw BadArgs, which handle_service turns into the error reply, so a service
 * has to decode its arguments before it answers. Dialogs and clipboard reads answer from a
 * callback that holds its own share of the reply; the other services answer before they return.
 */
#include "shell/services.hpp"

#include "invoke/json_dump.hpp"
#include "invoke/version.hpp"
#include "shell/app_info.hpp"

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

namespace tabvista::shell {

namespace {

using nlohmann::json;

// The text reaches the page: handle_service puts the service's name before it, as in: shell
// service focus_window: no window "x".
class BadArgs : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// find gives end() on a value that is no object, so arguments of null or a list are refused here
// like a missing key. An empty string passes.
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
    // The type is tested first, as get would throw the JSON library's own error for a string. The
    // range is tested as long long, before the narrowing to int: 5000000000 is refused instead of
    // wrapping. 800.0 is refused too, since it is held as a floating-point number.
    if (!found->is_number_integer() || found->get<long long>() <= 0 ||
        found->get<long long>() > 100000) {
        throw BadArgs(std::string("argument \"") + key + "\" must be a positive whole number");
    }
    return found->get<int>();
}

// [{"name": "CSV", "extensions": ["csv"]}, …]; extensions that are not strings are passed over.
std::vector<FileFilter> filters_arg(const json& args) {
    std::vector<FileFilter> decoded;
    const auto filters = args.find("filters");
    if (filters == args.end() || filters->is_null()) {
        return decoded;
    }
    if (!filters->is_array()) {
        throw BadArgs("argument \"filters\" must be a list");
    }
    for (const json& filter : *filters) {
        // The reference stays valid for the whole round, because the list grows only here.
        FileFilter& added = decoded.emplace_back();
        added.name = string_arg(filter, "name");
        const auto extensions = filter.find("extensions");
        if (extensions == filter.end() || !extensions->is_array()) {
            throw BadArgs("a filter needs a list \"extensions\"");
        }
        for (const json& extension : *extensions) {
            if (extension.is_string()) {
                added.extensions.push_back(extension.get<std::string>());
            }
        }
    }
    return decoded;
}

// One call of a service: what it may use, and its reply.
struct Call {
    // References only, good while handle_service is still running: a callback that may run later
    // must copy the reply and not keep the Call.
    Platform& platform;
    const std::string& window_label;
    const json& args;
    const std::shared_ptr<const Reply>& reply;

    void answer(const json& value) const { reply->json(dump_json(value)); }
};

void set_title(const Call& call) {
    const std::string target = call.args.value("label", call.window_label);
    // set_window_title returns nothing, so an unknown label has to be caught here for the page to
    // hear of it.
    if (!call.platform.has_window(target)) {
        throw BadArgs("no window \"" + target + "\"");
    }
    call.platform.set_window_title(target, string_arg(call.args, "title"));
    call.answer(nullptr);
}

// A cancelled dialog answers null; a single choice its path, a multiple one the list of paths.
Platform::ChosenPaths answer_paths(const Call& call, bool multiple) {
    // The capture copies the shared pointer, which keeps the reply alive until the user has
    // chosen.
    return [reply = call.reply, multiple](std::optional<std::vector<std::string>> paths) {
        // For the one path /a.csv, a multiple choice answers ["/a.csv"] and a single one "/a.csv".
        // A list that is present but empty answers [] or null.
        json answer = nullptr;
        if (paths && multiple) {
            answer = *paths;
        } else if (paths && !paths->empty()) {
            answer = paths->front();
        }
        reply->json(dump_json(answer));
    };
}

void open_dialog(const Call& call) {
    OpenDialog dialog;
    dialog.multiple = call.args.value("multiple", false);
    dialog.filters = filters_arg(call.args);
    call.platform.show_open_dialog(call.window_label, dialog, answer_paths(call, dialog.multiple));
}

// "defaultPath" names the folder to start in, or the file to suggest (in its folder).
void save_dialog(const Call& call) {
    SaveDialog dialog;
    dialog.filters = filters_arg(call.args);
    const std::string default_path = call.args.value("defaultPath", std::string());
    std::error_code no_folder;
    // This form reports failure through the error code instead of throwing; a path that is missing
    // or cannot be examined counts as no folder and is split below.
    if (std::filesystem::is_directory(default_path, no_folder)) {
        dialog.folder = default_path;
    } else if (!default_path.empty()) {
        // "/home/a/out.csv" gives the folder "/home/a" and the name "out.csv"; a bare "out.csv"
        // leaves the folder empty, so the platform picks it.
        const std::filesystem::path path(default_path);
        dialog.folder = path.parent_path().string();
        dialog.name = path.filename().string();
    }
    call.platform.show_save_dialog(call.window_label, dialog, answer_paths(call, false));
}

void clipboard_text(const Call& call) {
    call.platform.read_clipboard_text([reply = call.reply](std::optional<std::string> text) {
        reply->json(dump_json(text ? json(*text) : json(nullptr)));
    });
}

// For a copy the page finishes after its copy event is over (rows it first had to read), when
// the event's own clipboard data can no longer be written.
void set_clipboard_text(const Call& call) {
    call.platform.set_clipboard_text(string_arg(call.args, "text"));
    call.answer(nullptr);
}

void open_window(const Call& call) {
    WindowSpec spec;
    spec.label = string_arg(call.args, "label");
    spec.page_path = string_arg(call.args, "path");
    // An empty path fails this test as well.
    if (!spec.page_path.starts_with('/')) {
        throw BadArgs("argument \"path\" must start with /");
    }
    spec.title = call.args.value("title", std::string(kProductName));
    spec.width = int_arg(call.args, "width", 800);
    spec.height = int_arg(call.args, "height", 600);
    call.platform.open_window(spec);
    call.answer(nullptr);
}

void focus_window(const Call& call) {
    const std::string label = string_arg(call.args, "label");
    if (!call.platform.focus_window(label)) {
        throw BadArgs("no window \"" + label + "\"");
    }
    call.answer(nullptr);
}

// Test build only: what a test needs to stand in for the user at the desktop.
void test_prefer_dark(const Call& call) {
    call.platform.set_prefer_dark(call.args.value("dark", false));
    call.answer(nullptr);
}

// WebDriver reads the document's title; the window's own is the shell's.
void test_window_title(const Call& call) {
    const auto title = call.platform.window_title(call.args.value("label", call.window_label));
    call.answer(title ? json(*title) : json(nullptr));
}

// The files Tabvista opened lately, as the start screen lists them.
void recent_files(const Call& call) {
    json listed = json::array();
    // int_arg gives the fallback 10 or a value from 1 to 100000, so the cast cannot turn a
    // negative number into a huge limit.
    for (const RecentFile& file :
         call.platform.recent_files(static_cast<std::size_t>(int_arg(call.args, "limit", 10)))) {
        listed.push_back(describe_recent_file(file));
    }
    call.answer(listed);
}

struct Service {
    std::string_view name;
    // A plain function pointer is enough, since the table's lambdas capture nothing and convert to
    // it.
    void (*run)(const Call&);
    bool test_only = false;
};

const Service kServices[] = {
    {"version", [](const Call& call) { call.answer(kProgramVersion); }},
    {"set_title", set_title},
    {"documents_dir", [](const Call& call) { call.answer(call.platform.documents_folder()); }},
    {"open_dialog", open_dialog},
    {"save_dialog", save_dialog},
    {"clipboard_text", clipboard_text},
    {"set_clipboard_text", set_clipboard_text},
    {"open_window", open_window},
    {"focus_window", focus_window},
    {"list_windows", [](const Call& call) { call.answer(call.platform.window_labels()); }},
    {"recent_files", recent_files},
    {"opened_paths", [](const Call& call) { call.answer(call.platform.take_opened_paths()); }},
    {"test_prefer_dark", test_prefer_dark, true},
    {"test_window_title", test_window_title, true},
};

} // namespace

void handle_service(Platform& platform, const std::string& window_label, const std::string& name,
                    const json& args, const std::shared_ptr<const Reply>& reply) {
    // Tested before the lookup, so another window gets the same refusal whether or not the service
    // exists.
    if (window_label != kMainWindowLabel) {
        reply->error("Shell service " + name + " is not available in this window");
        return;
    }
    for (const Service& service : kServices) {
        // Outside the test build a test service is passed over, and the page gets the same "not
        // found" as for an unknown name.
        if (service.name != name || (service.test_only && !platform.automation())) {
            continue;
        }
        // Besides BadArgs this catches the JSON library's errors, such as value() on arguments
        // that are no object or on a member of the wrong type.
        try {
            service.run(Call{platform, window_label, args, reply});
        } catch (const std::exception& error) {
            reply->error("shell service " + name + ": " + error.what());
        }
        return;
    }
    reply->error("Shell service " + name + " not found");
}

} // namespace tabvista::shell
