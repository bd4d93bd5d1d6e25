// The desktop program: opens the database, then the window, and runs the platform's event loop
// until the user quits. Each platform supplies its own implementation of run_application().
#pragma once

namespace tabvista::shell {

// Returns only if start-up fails before the event loop; quitting ends the process from inside.
int run_application(int argc, char** argv);

} // namespace tabvista::shell
