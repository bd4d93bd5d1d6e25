#include "invoke/export/output_file.hpp"

#include "invoke/failure_reason.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tabvista::csv_export {

namespace {

// Follows symbolic links from `path` to the name that is not a link (it may not exist yet).
// Renaming over a link would replace the link itself with a plain file; writing through it, as
// an editor saving through a link does, keeps the link and changes the file it points to, so the
// temporary file goes beside that file and the rename lands on it.
std::filesystem::path resolve_links(const std::filesystem::path& path) {
    // The kernel's own limit on links followed in one lookup; beyond it open() fails with ELOOP.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0) {
            return current;
        }
        link.resize(static_cast<std::size_t>(length));
        current = current.parent_path() / std::filesystem::path(link);
    }
    throw std::system_error(ELOOP, std::generic_category(), "cannot create " + path.string());
}

std::string temporary_name() {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::random_device entropy;
    std::string name = ".tabvista-export-";
    for (int i = 0; i < 12; ++i) {
        name.push_back(kAlphabet[entropy() % 36]);
    }
    return name + ".tmp";
}

// The export last put in place under each file name, by request number: of two exports to one
// file the later request must win whatever order they end in, and the renames alone would let
// the one that ends last win.
class PlacedExports {
public:
    // Renames `temporary` over `target` unless an export asked for after `request` has put its
    // file there already; returns whether it did. Throws std::system_error when the rename fails.
    bool place(const std::filesystem::path& temporary, const std::filesystem::path& target,
               std::uint64_t request, const std::string& path) {
        // One name for one file however the path was written ("./a.csv", a linked folder).
        std::error_code ignored;
        std::filesystem::path key = std::filesystem::weakly_canonical(target, ignored);
        if (key.empty()) {
            key = std::filesystem::absolute(target, ignored).lexically_normal();
        }
        std::lock_guard guard(lock_);
        std::uint64_t& latest = latest_[key.string()];
        if (latest > request) {
            return false;
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot replace " + path);
        }
        latest = request;
        return true;
    }

private:
    std::mutex lock_;
    std::map<std::string, std::uint64_t> latest_;
};

PlacedExports& placed_exports() {
    static PlacedExports placed;
    return placed;
}

} // namespace

OutputFile::OutputFile(const std::string& path, std::uint64_t request)
    : path_(path), request_(request) {
    const std::filesystem::path target = resolve_links(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        open_in_place(target, S_ISFIFO(existing.st_mode));
    } else {
        target_ = target;
        folder_ = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
        create_temporary(exists ? std::optional<mode_t>(existing.st_mode) : std::nullopt);
    }
    buffer_.reserve(kBufferSize + 4096);
}

OutputFile::~OutputFile() {
    fd_ = FileDescriptor();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::flush() {
    write_all(fd_.get(), buffer_, path_);
    buffer_.clear();
}

void OutputFile::commit() {
    flush();
    // The data must be on disk before the rename makes it the target: otherwise a crash
    // soon after could leave an empty or partial file under the target's name.
    if (!temporary_.empty() && ::fsync(fd_.get()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
    }
    // Closed here rather than by the destructor, so that a failure to close is seen.
    if (::close(fd_.release()) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path_);
    }
    if (temporary_.empty()) {
        return;
    }
    // An export asked for later is in place already: this one's file goes with the object.
    if (!placed_exports().place(temporary_, target_, request_, path_)) {
        return;
    }
    temporary_.clear();
    sync_folder();
}

// Opens a device or a named pipe for writing. Non-blocking, so that a named pipe that no
// program reads fails at once (ENXIO) instead of waiting in open() forever; then blocking
// again, since a reader that is slow is no failure. O_NOCTTY: a terminal must not become
// the process's controlling terminal.
void OutputFile::open_in_place(const std::filesystem::path& target, bool named_pipe) {
    fd_ = FileDescriptor(::open(
        target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    if (!fd_.is_open()) {
        if (errno == ENXIO && named_pipe) {
            throw ReasonedError("cannot write " + path_ +
                                    ": it is a named pipe that no program has open for reading",
                                "エクスポート先の名前付きパイプを読み取るプログラムがないため"
                                "、書き出せませんでした。");
        }
        throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
    }
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
    }
}

void OutputFile::create_temporary(std::optional<mode_t> existing_mode) {
    // A clash with another export's (or anyone's) file is only retried, never opened:
    // O_EXCL makes the file ours alone.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::filesystem::path candidate = folder_ / temporary_name();
        // 0666 less the umask, as for any file created plainly.
        fd_ = FileDescriptor(
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd_.is_open()) {
            temporary_ = candidate;
            break;
        }
        if (errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
        }
    }
    if (!fd_.is_open()) {
        throw std::system_error(EEXIST, std::generic_category(), "cannot create " + path_);
    }
    // Overwriting a file in place kept its permissions; the replacement keeps them too, so
    // that a file the user made private does not become readable by others.
    if (existing_mode && ::fchmod(fd_.get(), *existing_mode & 0777) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + path_);
    }
}

// Makes the rename itself durable. The file is already complete under its name, so a
// failure here is not the export's failure and is not reported.
void OutputFile::sync_folder() const noexcept {
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace tabvista::csv_export
