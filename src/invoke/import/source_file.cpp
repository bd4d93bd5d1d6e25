#include "invoke/import/source_file.hpp"

#include "invoke/failure_reason.hpp"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tabvista::import {

namespace {

[[noreturn]] void fail_with_errno(const std::string& what, const std::string& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path);
}

// Refuses anything but a regular file, naming what it is instead.
void require_regular_file(const struct stat& status, const std::string& path) {
    const mode_t type = status.st_mode & S_IFMT;
    if (type == S_IFREG) {
        return;
    }
    if (type == S_IFDIR) {
        // Said by its errno, which already has words for it.
        throw std::system_error(EISDIR, std::generic_category(), "cannot import " + path);
    }
    std::string_view english = "not a regular file";
    std::string_view japanese = "通常のファイルではありません";
    switch (type) {
    case S_IFIFO:
        english = "a named pipe (FIFO), not a regular file";
        japanese = "通常のファイルではなく名前付きパイプです";
        break;
    case S_IFSOCK:
        english = "a socket, not a regular file";
        japanese = "通常のファイルではなくソケットです";
        break;
    case S_IFCHR:
        english = "a character device, not a regular file";
        japanese = "通常のファイルではなくデバイスです";
        break;
    case S_IFBLK:
        english = "a block device, not a regular file";
        japanese = "通常のファイルではなくデバイスです";
        break;
    default:
        break;
    }
    throw ReasonedError("cannot import " + path + ": it is " + std::string(english),
                        "ファイルを開けませんでした（" + std::string(japanese) + "）。");
}

// Creates the file with the template; does nothing when the path exists by now. O_EXCL refuses
// any existing name, a symbolic link included, so the file written is always a new one and never
// a link's target.
void create_with_template(const std::string& path, const std::string& blank_template) {
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        if (errno == EEXIST) {
            return;
        }
        fail_with_errno("cannot create", path);
    }
    write_all(file.get(), blank_template, path);
}

// For a file that ended early or became shorter, and for one that changed otherwise.
constexpr std::string_view kCutReason =
    "読み込み中にファイルが短くなったため、途中までしか読み込めませんでした。";
constexpr std::string_view kChangedReason =
    "読み込み中にファイルが変更されたため、正しく読み込めませんでした。";

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string byte_count(std::uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

} // namespace

SourceFile SourceFile::open(const std::string& path, const std::string& blank_template,
                            const std::function<void()>& before_template) {
    return open(path, &blank_template, before_template);
}

SourceFile SourceFile::open_existing(const std::string& path) {
    return open(path, nullptr, {});
}

SourceFile SourceFile::open(const std::string& path, const std::string* blank_template,
                            const std::function<void()>& before_template) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // Only a path that does not exist gets the template: any other failure (an I/O error, no
        // permission) says nothing about whether a file is there to be overwritten.
        if (errno != ENOENT || blank_template == nullptr) {
            fail_with_errno("cannot read the status of", path);
        }
        if (before_template) {
            before_template();
        }
        create_with_template(path, *blank_template);
        // Created now, by this import or by someone else in between: either way it is read as it
        // stands, after the same checks as any other path.
        if (::lstat(path.c_str(), &status) != 0) {
            fail_with_errno("cannot read the status of", path);
        }
    }
    if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            throw ReasonedError(
                "cannot import " + path + ": it is a symbolic link to a file that does not exist",
                "ファイルを開けませんでした（リンク先のファイルが見つかりません）。");
        }
        fail_with_errno("cannot follow the symbolic link", path);
    }
    require_regular_file(status, path);

    // O_NOCTTY: should a terminal slip in, it must not become the process's controlling terminal.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        fail_with_errno("cannot open", path);
    }
    if (::fstat(fd.get(), &status) != 0) {
        fail_with_errno("cannot read the status of", path);
    }
    require_regular_file(status, path);
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        fail_with_errno("cannot set up reading of", path);
    }
    return SourceFile(std::move(fd), path, static_cast<std::uint64_t>(status.st_size),
                      status.st_mtim, status.st_ctim);
}

void SourceFile::check_unchanged(std::uint64_t bytes_read) const {
    if (bytes_read < size_) {
        throw ReasonedError(path_ + " ended after " + byte_count(bytes_read) + ", short of the " +
                                byte_count(size_) +
                                " it had when the import began: it was cut while being read",
                            std::string(kCutReason));
    }
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) {
        fail_with_errno("cannot read the status of", path_);
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size != size_) {
        throw ReasonedError(path_ + " changed size while being read: " + byte_count(size_) +
                                " when the import began, " + byte_count(size) + " at its end",
                            std::string(size < size_ ? kCutReason : kChangedReason));
    }
    if (!same_time(status.st_mtim, modified_) || !same_time(status.st_ctim, changed_)) {
        throw ReasonedError(path_ + " was modified while being read", std::string(kChangedReason));
    }
}

} // namespace tabvista::import
