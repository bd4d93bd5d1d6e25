/*
 * Prints start-up marks to standard error, each flushed at once, when the environment asks for
 * them.
 */
#include "shell/startup_trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tabvista::shell {

bool startup_tracing() {
    // Looked up once, on the first call; a variable set to nothing counts as set.
    static const bool enabled = std::getenv("TABVISTA_STARTUP_TRACE") != nullptr;
    return enabled;
}

void startup_mark(std::string_view what) {
    if (!startup_tracing()) {
        return;
    }
    // Wall-clock milliseconds, as the page's performance.timeOrigin counts.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const double ms = std::chrono::duration<double, std::milli>(now).count();
    // The length is passed because a string_view need not end in NUL.
    std::fprintf(stderr, "tabvista-startup %.*s %.1f\n", static_cast<int>(what.size()), what.data(),
                 ms);
    std::fflush(stderr);
}

} // namespace tabvista::shell
