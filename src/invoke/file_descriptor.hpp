// Files the workers read and write through the system's calls: a descriptor that is closed
// however the work ends, and a write that puts down every byte or says why it could not.
#pragma once

#include <string>
#include <string_view>

namespace tabvista {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const noexcept { return fd_; }
    bool is_open() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over to the caller, who closes it (to see whether closing failed).
    int release() noexcept;

private:
    int fd_;
};

// Writes all of `bytes` to `fd`: a write may put down fewer bytes than asked, or be interrupted
// by a signal before it wrote any. Throws std::system_error, "cannot write " + `path`, when a
// write fails.
void write_all(int fd, std::string_view bytes, const std::string& path);

} // namespace tabvista
