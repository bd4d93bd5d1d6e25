// Start-up of the desktop program on GTK: the database before any window, then the command
// bridge, then the main window with its page, then the main loop.
#include "shell/application.hpp"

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
    std::_Exit(EXIT_FAILURE);
}

#ifdef TABVISTA_AUTOMATION
constexpr bool kAutomation = true;
#else
constexpr bool kAutomation = false;
#endif

} // namespace

int run_application(int argc, char** argv) {
    startup_mark("main");
    // The file paths are the page's business: it asks for them with invoke_init. GTK sees only
    // the program name so that it never takes a file name for one of its own options.
    std::vector<std::string> paths(argv + 1, argv + argc);
    int gtk_argc = 1;
    char** gtk_argv = argv;
    if (!gtk_init_check(&gtk_argc, &gtk_argv)) {
        fatal("cannot open the display; run it in a desktop session (DISPLAY or "
              "WAYLAND_DISPLAY must name the display)",
              nullptr);
    }
    g_set_application_name(kProductName);
    startup_mark("gtk-ready");

    std::optional<DbManager> db;
    try {
        db.emplace(DbManager::create_in_memory());
    } catch (const std::exception& error) {
        fatal("cannot open the in-memory database", error.what());
    }
    startup_mark("database-ready");
    auto events = std::make_shared<gtk::WindowEvents>();
    Dispatcher dispatcher(*db, events, std::move(paths));

    gtk::follow_desktop_appearance();
    // The shell lives as long as the process: workers may still emit while it quits.
    auto* shell = new gtk::Shell(dispatcher, kAutomation);
    events->attach(shell);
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
        fatal("running the application failed", "the main window was not created");
    }

    startup_mark("main-loop");
    gtk_main();
    // Nothing is saved and nothing waits: running workers end with the process.
    std::fflush(stdout);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace tabvista::shell
