// The desktop's recently used files, as far as Tabvista takes part: which events mean that a file
// was opened or exported (those the platform adds to the desktop's list), and what the start
// screen is told of each file Tabvista opened lately (the shell service "recent_files").
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tabvista::shell {

enum class RecentUse { opened, exported };

struct RecentUseOf {
    RecentUse use;
    std::string path; // absolute
};

// A file was read whole into a sheet (emit-import-report) or written whole (emit-export-report);
// nothing for every other event, for a payload without a file, and for what is no regular file
// (an export to /dev/null or a named pipe).
std::optional<RecentUseOf> recent_use_of(std::string_view event, const nlohmann::json& payload);

// One file of the desktop's list that Tabvista opened.
struct RecentFile {
    std::string path;
    // When Tabvista last used it, seconds since 1970.
    long long used_at = 0;
};

// {path, name, folder, size, usedAt, problem}: `size` in bytes (null when it cannot be read),
// `problem` null when the file can be opened, else "missing", "not-a-file" or "unreadable".
nlohmann::json describe_recent_file(const RecentFile& file);

} // namespace tabvista::shell
