// What the program says about itself: the product name in window titles (the version the page
// shows after it is invoke/version.hpp's).
#pragma once

namespace tabvista::shell {

inline constexpr const char* kProductName = "Tabvista";
// Window labels the page addresses windows by.
inline constexpr const char* kMainWindowLabel = "main";
// The SQL console's window, which the main window's page opens.
inline constexpr const char* kConsoleWindowLabel = "editor-sql";

} // namespace tabvista::shell
