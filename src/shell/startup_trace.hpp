// Start-up milestones for the start-up benchmark. With TABVISTA_STARTUP_TRACE set in the
// environment, each mark prints "tabvista-startup <what> <wall-clock ms>" to standard error; the
// benchmark lines them up with the page's own timings (which count from the same clock).
// Without it a mark costs one test of a flag.
#pragma once

#include <string_view>

namespace tabvista::shell {

bool startup_tracing();
void startup_mark(std::string_view what);

} // namespace tabvista::shell
