// The program's version, "major.minor.patch", as the build's project version gives it: the
// windows' titles show it (the shell's "version" service), and invoke_version answers it.
#pragma once

namespace tabvista {

inline constexpr const char* kProgramVersion = TABVISTA_VERSION;

} // namespace tabvista
