// What the program says about itself: the product name in window titles (the version the page
// shows after it is invoke/version.hpp's).
#pragma once

namespace tabvista::shell {

inline constexpr const char* kProductName = "Tabvista";
// The reverse-DNS name the desktop knows the program by: its single running instance on the
// session bus, its desktop entry, icon and metainfo file (set once, in CMakeLists.txt).
inline constexpr const char* kApplicationId = TABVISTA_APP_ID;
// The command the desktop starts it with.
inline constexpr const char* kProgramName = "tabvista";
// Window labels the page addresses windows by.
inline constexpr const char* kMainWindowLabel = "main";
// The SQL console's window, which the main window's page opens.
inline constexpr const char* kConsoleWindowLabel = "editor-sql";

} // namespace tabvista::shell
