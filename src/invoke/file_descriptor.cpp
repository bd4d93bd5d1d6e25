/*
 * Owns one system file descriptor, a negative value meaning none, and writes a buffer to a
 * descriptor in full.
 */
#include "invoke/file_descriptor.hpp"

#include <cerrno>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tabvista {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileDescriptor::release() noexcept {
    return std::exchange(fd_, -1);
}

void write_all(int fd, std::string_view bytes, const std::string& path) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // Resumes after the bytes already written: if 4 of 10 went out, the next call starts at
        // offset 4 and asks for 6.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of nothing with no error would repeat forever: treat it as a full disk.
            throw std::system_error(n < 0 ? errno : ENOSPC, std::generic_category(),
                                    "cannot write " + path);
        }
        written += static_cast<std::size_t>(n);
    }
}

} // namespace tabvista
