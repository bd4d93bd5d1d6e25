#include "invoke/process_signals.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace tabvista {

namespace {

void ignore_signal(int) {}

} // namespace

void keep_write_failures_as_errors() {
    struct sigaction action {};
    action.sa_handler = &ignore_signal;
    sigemptyset(&action.sa_mask);
    // A read or wait interrupted by one of these goes on as if nothing had happened.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            std::perror("tabvista: cannot set up the handling of failed writes");
            std::abort();
        }
    }
}

} // namespace tabvista
