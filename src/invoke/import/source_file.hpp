// The file an import reads.
//
// Only a regular file is read. A named pipe without a writer would hold the import (and everything
// waiting for it) forever, a device such as /dev/zero never ends, and a folder or a socket has no
// lines. The path's type is checked before it is opened and again on the open descriptor, since
// the path may be replaced in between; the descriptor is opened non-blocking so that a named pipe
// slipped in at that moment cannot hold the open, and made blocking again for reading. A path that
// does not exist at all is first created with the blank template: exclusively, so that no existing
// file is ever overwritten, and never through a symbolic link, whose target could be anywhere.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tabvista::import {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

class SourceFile {
public:
    // Opens `path` for reading, creating it with `blank_template` when it does not exist;
    // `before_template` runs just before that creation (tests create the file there to race it).
    // Throws std::system_error with the errno of a failed call, or ReasonedError for a path that
    // is not a regular file or is a symbolic link to nothing.
    static SourceFile open(const std::string& path, const std::string& blank_template,
                           const std::function<void()>& before_template = {});

    int fd() const noexcept { return fd_.get(); }

private:
    explicit SourceFile(FileDescriptor fd) : fd_(std::move(fd)) {}

    FileDescriptor fd_;
};

} // namespace tabvista::import
