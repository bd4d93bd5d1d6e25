#include "shell/recent_files.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tabvista::shell {

std::optional<RecentUseOf> recent_use_of(std::string_view event, const nlohmann::json& payload) {
    RecentUse use;
    if (event == "emit-import-report") {
        use = RecentUse::opened;
    } else if (event == "emit-export-report") {
        use = RecentUse::exported;
    } else {
        return std::nullopt;
    }
    const auto file = payload.find("file");
    if (!payload.is_object() || file == payload.end() || !file->is_string() ||
        file->get<std::string>().empty()) {
        return std::nullopt;
    }
    // The list holds URIs, which need an absolute path; a relative one was taken from the
    // program's own working folder, which is this process's.
    std::error_code failed;
    const std::filesystem::path absolute =
        std::filesystem::absolute(file->get<std::string>(), failed);
    // An export may write to a device or a pipe (/dev/null): no file to come back to.
    if (failed || !std::filesystem::is_regular_file(absolute, failed)) {
        return std::nullopt;
    }
    return RecentUseOf{use, absolute.lexically_normal().string()};
}

nlohmann::json describe_recent_file(const RecentFile& file) {
    const std::filesystem::path path(file.path);
    nlohmann::json described = {
        {"path", file.path},
        {"name", path.filename().string()},
        {"folder", path.parent_path().string()},
        {"size", nullptr},
        {"usedAt", file.used_at},
        {"problem", nullptr},
    };
    std::error_code failed;
    const auto status = std::filesystem::status(path, failed);
    if (failed || !std::filesystem::exists(status)) {
        described["problem"] = "missing";
    } else if (!std::filesystem::is_regular_file(status)) {
        described["problem"] = "not-a-file";
    } else {
        const auto size = std::filesystem::file_size(path, failed);
        if (!failed) {
            described["size"] = size;
        }
        if (::access(file.path.c_str(), R_OK) != 0) {
            described["problem"] = "unreadable";
        }
    }
    return described;
}

} // namespace tabvista::shell
