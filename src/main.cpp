// tabvista: the desktop CSV viewer and editor. Every argument after the program path is a file
// to open; the page asks for them once it has started.
#include "shell/application.hpp"

int main(int argc, char** argv) {
    return tabvista::shell::run_application(argc, argv);
}
