// tabvista: the desktop CSV viewer and editor. Every argument after the program path is a file
// to open; the page asks for them once it has started.
#include "invoke/process_signals.hpp"
#include "shell/application.hpp"

int main(int argc, char** argv) {
    tabvista::keep_write_failures_as_errors();
    return tabvista::shell::run_application(argc, argv);
}
