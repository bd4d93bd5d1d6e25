// The command lines of tabvista and tabvista-headless: file paths, and the few options each
// program knows. Anything else that looks like an option is refused, so that a mistyped option is
// never taken for a file to open (and created). After "--" every argument is a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

// Exit statuses both programs use.
inline constexpr int kExitOk = 0;
// The program could not start (no display, no database).
inline constexpr int kExitStartFailed = 1;
// The command line itself was wrong: an unknown option.
inline constexpr int kExitUsage = 2;

struct OptionSpec {
    std::string_view name; // "--new-instance"
    std::string_view help; // one line, Japanese
};

struct CommandLine {
    std::vector<std::string> paths;
    bool help = false;
    bool version = false;
    // Every option of `known` that was given, by name.
    std::vector<std::string> options;
    // Set when the command line is refused: the Japanese message to print.
    std::string error;

    bool has(std::string_view option) const;
};

// Reads argv[1…]. --help (-h) and --version are known to both programs; `known` adds the
// program's own options.
CommandLine read_command_line(int argc, const char* const* argv,
                              const std::vector<OptionSpec>& known = {});

// The --help text: usage line, what the program does, its options.
std::string help_text(std::string_view program, std::string_view summary,
                      std::string_view description, const std::vector<OptionSpec>& known);

// "tabvista 0.7.3"
std::string version_text(std::string_view program);

} // namespace tabvista
