// The file an import reads.
//
// Only a regular file is read. A named pipe without a writer would hold the import (and everything
// waiting for it) forever, a device such as /dev/zero never ends, and a folder or a socket has no
// lines. The path's type is checked before it is opened and again on the open descriptor, since
// the path may be replaced in between; the descriptor is opened non-blocking so that a named pipe
// slipped in at that moment cannot hold the open, and made blocking again for reading. A path that
// does not exist at all is first created with the blank template: exclusively, so that no existing
// file is ever overwritten, and never through a symbolic link, whose target could be anywhere.
//
// A file cut or rewritten while it is read would give a sheet with part of its rows and no word of
// it, so the size, modification time and change time seen when it was opened are compared with
// those at the end of the file, and a read that ends short of the size seen then counts as a cut.
// The change time is the one a writer cannot put back: a program that rewrites a file at the same
// size and then restores its modification time (as copying tools that keep times do) still sets
// it.
#pragma once

#include "invoke/file_descriptor.hpp"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>

namespace tabvista::import {

class SourceFile {
public:
    // Opens `path` for reading, creating it with `blank_template` when it does not exist;
    // `before_template` runs just before that creation (tests create the file there to race it).
    // Throws std::system_error with the errno of a failed call, or ReasonedError for a path that
    // is not a regular file or is a symbolic link to nothing.
    static SourceFile open(const std::string& path, const std::string& blank_template,
                           const std::function<void()>& before_template = {});
    // The same for a path that must exist already: a missing one fails with ENOENT and nothing is
    // created (a preview only looks).
    static SourceFile open_existing(const std::string& path);

    int fd() const noexcept { return fd_.get(); }
    // The file's size when it was opened.
    std::uint64_t size() const noexcept { return size_; }
    // Its modification time then.
    timespec modified() const noexcept { return modified_; }

    // Call at the end of the file, after `bytes_read` bytes: throws ReasonedError when the file
    // ended before the size it had when it was opened, or its size, modification time or change
    // time changed.
    void check_unchanged(std::uint64_t bytes_read) const;

private:
    static SourceFile open(const std::string& path, const std::string* blank_template,
                           const std::function<void()>& before_template);
    SourceFile(FileDescriptor fd, std::string path, std::uint64_t size, timespec modified,
               timespec changed)
        : fd_(std::move(fd)), path_(std::move(path)), size_(size), modified_(modified),
          changed_(changed) {}

    FileDescriptor fd_;
    std::string path_;
    std::uint64_t size_;
    timespec modified_;
    timespec changed_;
};

} // namespace tabvista::import
