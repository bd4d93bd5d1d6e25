// Start-up of the desktop program on GTK: the command line, then one running program per user
// desktop (a GtkApplication under the application id: a later start hands its files to the
// running one and ends), then the database before any window, the command bridge, the main
// window with its page, and the main loop.
#include "shell/application.hpp"

#include "invoke/command_line.hpp"
#include "shell/app_info.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/startup_trace.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace tabvista::shell {

namespace {

[[noreturn]] void fatal(const char* what, const char* detail) {
    std::fprintf(stderr, "tabvista: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    std::fflush(stderr);
    std::_Exit(kExitStartFailed);
}

#ifdef TABVISTA_AUTOMATION
constexpr bool kAutomation = true;
#else
constexpr bool kAutomation = false;
#endif

constexpr const char* kSummary = "CSV ファイルを表示・編集するデスクトップアプリケーションです。";
constexpr const char* kDescription =
    "指定したファイルをそれぞれシートとして開きます。Tabvista がすでに動いているときは、\n"
    "ファイルはその画面に新しいタブとして開かれ、このコマンドはすぐに終了します。\n"
    "存在しないパスを指定すると、小さな空の CSV ファイルを作って開きます。";

const std::vector<OptionSpec>& known_options() {
    static const std::vector<OptionSpec> options = [] {
        std::vector<OptionSpec> known = {
            {"--new-instance", "動いている Tabvista に渡さず、別のデータベースで新しく起動します"}};
        if (kAutomation) {
            // The test build never joins or is joined by another start unless a test asks:
            // the end-to-end tests run many of them in one session bus, some at once.
            known.push_back({"--single-instance",
                             "（テスト用）Tabvista と同じく、動いているものにファイルを渡します"});
        }
        return known;
    }();
    return options;
}

// Hands the files to the running program (or only brings its window forward) and waits until
// the message has left: the process ends right after.
int hand_over(GApplication* application, const std::vector<std::string>& paths) {
    if (paths.empty()) {
        g_application_activate(application);
    } else {
        std::vector<GFile*> files;
        for (const std::string& path : paths) {
            files.push_back(g_file_new_for_commandline_arg(path.c_str()));
        }
        g_application_open(application, files.data(), static_cast<gint>(files.size()), "");
        for (GFile* file : files) {
            g_object_unref(file);
        }
    }
    if (GDBusConnection* bus = g_application_get_dbus_connection(application)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return kExitOk;
}

void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
    std::vector<std::string> paths;
    for (gint i = 0; i < count; ++i) {
        if (gchar* path = g_file_get_path(files[i])) {
            paths.emplace_back(path);
            g_free(path);
        } else {
            gchar* uri = g_file_get_uri(files[i]);
            std::fprintf(stderr, "tabvista: ローカルのファイルではないため開けません: %s\n", uri);
            g_free(uri);
        }
    }
    static_cast<gtk::Shell*>(data)->open_handed_over(std::move(paths));
}

void on_activate(GApplication*, gpointer data) {
    static_cast<gtk::Shell*>(data)->present_main_window();
}

// The application object: unique on the session bus unless the command line asks for a program
// of its own. Without a session bus GLib runs it as a program of its own.
GtkApplication* register_application(bool unique) {
    const auto flags = static_cast<GApplicationFlags>(
        G_APPLICATION_HANDLES_OPEN |
        (unique ? G_APPLICATION_DEFAULT_FLAGS : G_APPLICATION_NON_UNIQUE));
    GtkApplication* application = gtk_application_new(kApplicationId, flags);
    GError* error = nullptr;
    if (g_application_register(G_APPLICATION(application), nullptr, &error)) {
        return application;
    }
    // The bus refused the name (another user's program, a policy): this start stays alone
    // rather than not starting at all.
    std::fprintf(stderr,
                 "tabvista: 実行中の Tabvista を確かめられません（%s）。新しく起動します。\n",
                 error->message);
    g_error_free(error);
    g_object_unref(application);
    application = gtk_application_new(
        kApplicationId,
        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_NON_UNIQUE));
    if (!g_application_register(G_APPLICATION(application), nullptr, &error)) {
        fatal("アプリケーションを起動できません", error->message);
    }
    return application;
}

} // namespace

int run_application(int argc, char** argv) {
    startup_mark("main");
    const CommandLine command_line = read_command_line(argc, argv, known_options());
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "tabvista: %s\n「tabvista --help」で使い方を表示します。\n",
                     command_line.error.c_str());
        return kExitUsage;
    }
    if (command_line.help) {
        std::fputs(help_text(kProgramName, kSummary, kDescription, known_options()).c_str(),
                   stdout);
        return kExitOk;
    }
    if (command_line.version) {
        std::fputs(version_text(kProgramName).c_str(), stdout);
        return kExitOk;
    }

    // The file paths are the page's business: it asks for them with invoke_init. GTK sees only
    // the program name so that it never takes a file name for one of its own options.
    int gtk_argc = 1;
    char** gtk_argv = argv;
    // Windows carry the application id as their class (X11) and app id (Wayland), by which the
    // desktop finds the entry, its name and its icon.
    g_set_prgname(kApplicationId);
    if (!gtk_init_check(&gtk_argc, &gtk_argv)) {
        fatal("画面を開けません。デスクトップのセッションで起動してください（DISPLAY か "
              "WAYLAND_DISPLAY が画面を指している必要があります）",
              nullptr);
    }
    g_set_application_name(kProductName);
    startup_mark("gtk-ready");

    const bool unique =
        kAutomation ? command_line.has("--single-instance") : !command_line.has("--new-instance");
    GtkApplication* application = register_application(unique);
    if (g_application_get_is_remote(G_APPLICATION(application))) {
        std::_Exit(hand_over(G_APPLICATION(application), command_line.paths));
    }
    startup_mark("application-registered");

    std::optional<DbManager> db;
    try {
        db.emplace(DbManager::create_in_memory());
    } catch (const std::exception& error) {
        fatal("メモリー上のデータベースを開けません", error.what());
    }
    startup_mark("database-ready");
    auto events = std::make_shared<gtk::WindowEvents>();
    Dispatcher dispatcher(*db, events, command_line.paths);

    gtk::follow_desktop_appearance();
    // The shell lives as long as the process: workers may still emit while it quits.
    auto* shell = new gtk::Shell(dispatcher, kAutomation, application);
    events->attach(shell);
    g_signal_connect(application, "open", G_CALLBACK(on_open), shell);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), shell);
    startup_mark("web-context-ready");

    WindowSpec main_window;
    main_window.label = kMainWindowLabel;
    main_window.page_path = "/";
    main_window.title = kProductName;
    main_window.width = 800;
    main_window.height = 600;
    main_window.min_width = 800;
    main_window.min_height = 480;
    shell->open_window(main_window);
    if (shell->window(kMainWindowLabel) == nullptr) {
        fatal("アプリケーションを起動できません", "メイン ウィンドウを作れませんでした");
    }

    startup_mark("main-loop");
    // The command line was read above; the application sees only the program name (and so
    // activates, which brings the window up).
    g_application_run(G_APPLICATION(application), 1, argv);
    gtk::save_recent_files();
    // Nothing is saved and nothing waits: running workers end with the process.
    std::fflush(stdout);
    std::_Exit(kExitOk);
}

} // namespace tabvista::shell
