// File paths that arrive with a command.
#pragma once

#include <stdexcept>
#include <string>

namespace tabvista {

// The operating system reads a path up to its first NUL, which would name a different file.
inline void require_plain_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument("a file path must not contain a NUL character");
    }
}

} // namespace tabvista
