#include "invoke/import/line_splitter.hpp"

#include "invoke/failure_reason.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace tabvista::csv {

std::string_view line_end_text(LineEnd end) {
    switch (end) {
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::None:
        break;
    }
    return {};
}

SplitterMode splitter_mode(encoding::Encoding encoding) {
    switch (encoding) {
    case encoding::Encoding::Utf16Le:
        return SplitterMode::Utf16Le;
    case encoding::Encoding::Utf16Be:
        return SplitterMode::Utf16Be;
    default:
        return SplitterMode::Bytes;
    }
}

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A line's bound in words: "268435456 bytes (256 MiB)", or only bytes when not whole MiB.
std::string english_size(std::size_t bytes) {
    const std::string mib =
        bytes % kMiB == 0 ? " (" + std::to_string(bytes / kMiB) + " MiB)" : std::string();
    return std::to_string(bytes) + " bytes" + mib;
}

// The same to be followed by Japanese text: "256 MiB " (spaced off like any Latin word), or
// "1000 バイト".
std::string japanese_size(std::size_t bytes) {
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB "
                             : std::to_string(bytes) + " バイト";
}

// What may stay after the unfinished line's own bytes: a CR held back for an LF that may follow,
// which is one byte, or a UTF-16 CR unit and the odd byte after it.
constexpr std::size_t kHeldBackBytes = 3;

} // namespace

LineSplitter::LineSplitter(std::size_t block_size, std::size_t max_line_bytes)
    : block_size_(std::max<std::size_t>(block_size, 1)), max_line_bytes_(max_line_bytes) {}

void LineSplitter::run(int fd, const LineConsumer& consume, const ReadObserver& observe,
                       const HeadInspector& inspect_head) {
    // Nothing is cut before the mode is chosen, and only the file's first bytes choose it: a
    // later block that happens to begin with the bytes of a byte-order mark is ordinary data.
    // A byte-order mark needs only two bytes.
    const std::size_t head_bytes = inspect_head ? kHeadBytes : 2;
    bool choosing = true;
    const auto choose_mode = [&](bool whole_file) {
        choosing = false;
        if (inspect_head) {
            // A read may bring more than the head; the head is the same whatever the block size.
            mode_ = inspect_head(std::string_view(buffer_).substr(0, kHeadBytes), whole_file);
        } else if (buffer_.starts_with("\xFE\xFF")) {
            mode_ = SplitterMode::Utf16Be;
        } else if (buffer_.starts_with("\xFF\xFE")) {
            mode_ = SplitterMode::Utf16Le;
        }
        scan(consume, true);
    };
    std::string block(block_size_, '\0');
    std::uint64_t bytes_read = 0;
    for (;;) {
        ssize_t got = 0;
        do {
            got = ::read(fd, block.data(), block.size());
        } while (got < 0 && errno == EINTR);
        if (got < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot read the file");
        }
        if (got == 0) {
            // The lines of a head shorter than kHeadBytes come before the end is observed, as
            // every block's lines do.
            if (choosing) {
                choose_mode(true);
            }
            if (observe) {
                observe(bytes_read, true);
            }
            break;
        }
        bytes_read += static_cast<std::uint64_t>(got);
        if (observe) {
            observe(bytes_read, false);
        }
        buffer_.append(block.data(), static_cast<std::size_t>(got));
        if (choosing) {
            if (buffer_.size() >= head_bytes) {
                choose_mode(false);
            }
        } else {
            scan(consume, false);
        }
    }

    // End of input: what is left is the last line, even when empty; a final CR is its terminator.
    std::string_view last = buffer_;
    LineEnd end = LineEnd::None;
    if (mode_ == SplitterMode::Bytes && !last.empty() && last.back() == '\r') {
        last.remove_suffix(1);
        end = LineEnd::Cr;
    } else if (mode_ != SplitterMode::Bytes && last.size() >= 2 && last.size() % 2 == 0) {
        const std::string_view unit = last.substr(last.size() - 2);
        if (unit == (mode_ == SplitterMode::Utf16Le ? std::string_view("\r\0", 2)
                                                    : std::string_view("\0\r", 2))) {
            last.remove_suffix(2);
            end = LineEnd::Cr;
        }
    }
    hand_over(consume, last, end);
    buffer_.clear();
    scanned_ = 0;
}

void LineSplitter::scan(const LineConsumer& consume, bool at_file_start) {
    const std::size_t unfinished =
        mode_ == SplitterMode::Bytes ? scan_bytes(consume, at_file_start) : scan_utf16(consume);
    buffer_.erase(0, unfinished);
    scanned_ -= unfinished;
    // Only the unfinished line stays between reads; bounding it bounds what is held.
    if (buffer_.size() > max_line_bytes_ + kHeldBackBytes) {
        refuse_long_line();
    }
}

void LineSplitter::hand_over(const LineConsumer& consume, std::string_view line, LineEnd end) {
    if (line.size() > max_line_bytes_) {
        refuse_long_line();
    }
    ++lines_;
    consume(line, end);
}

void LineSplitter::refuse_long_line() const {
    const std::string line = std::to_string(lines_ + 1);
    const std::string bound = japanese_size(max_line_bytes_);
    throw ReasonedError("line " + line + " has no line break within " +
                            english_size(max_line_bytes_) + ", the most one line may hold",
                        line + " 行目が改行のないまま " + bound +
                            "を超えたため、読み込みを中止しました（1 行は最大 " + bound +
                            "です）。");
}

std::size_t LineSplitter::scan_bytes(const LineConsumer& consume, bool at_file_start) {
    const char* data = buffer_.data();
    const std::size_t size = buffer_.size();
    std::size_t start = 0;
    std::size_t i = scanned_;
    // An LF as the very first byte of the file ends no line: there is no line before it.
    if (at_file_start && size > 0 && data[0] == '\n') {
        start = 1;
        i = 1;
    }
    while (i < size) {
        // memchr is vectorised; look for the nearer of the two terminator bytes.
        const void* lf = std::memchr(data + i, '\n', size - i);
        const void* cr = std::memchr(
            data + i, '\r', (lf ? static_cast<const char*>(lf) : data + size) - (data + i));
        const char* hit = static_cast<const char*>(cr ? cr : lf);
        if (hit == nullptr) {
            break;
        }
        const std::size_t at = static_cast<std::size_t>(hit - data);
        if (*hit == '\r') {
            if (at + 1 == size) {
                // Held back: an LF may follow in the next block.
                scanned_ = at;
                return start;
            }
            const bool pair = data[at + 1] == '\n';
            hand_over(consume, std::string_view(data + start, at - start),
                      pair ? LineEnd::CrLf : LineEnd::Cr);
            start = at + (pair ? 2 : 1);
        } else {
            hand_over(consume, std::string_view(data + start, at - start), LineEnd::Lf);
            start = at + 1;
        }
        i = start;
    }
    scanned_ = size;
    return start;
}

std::size_t LineSplitter::scan_utf16(const LineConsumer& consume) {
    const bool little = mode_ == SplitterMode::Utf16Le;
    const auto unit = [&](std::size_t at) -> unsigned {
        const auto b0 = static_cast<unsigned char>(buffer_[at]);
        const auto b1 = static_cast<unsigned char>(buffer_[at + 1]);
        return little ? b0 | (b1 << 8) : (b0 << 8) | b1;
    };
    const std::size_t size = buffer_.size();
    std::size_t start = 0;
    std::size_t i = scanned_;
    while (i + 2 <= size) {
        const unsigned u = unit(i);
        if (u == '\r') {
            if (i + 4 > size) {
                break; // held back: an LF unit may follow in the next block
            }
            const bool pair = unit(i + 2) == '\n';
            hand_over(consume, std::string_view(buffer_).substr(start, i - start),
                      pair ? LineEnd::CrLf : LineEnd::Cr);
            start = i + (pair ? 4 : 2);
            i = start;
        } else if (u == '\n') {
            hand_over(consume, std::string_view(buffer_).substr(start, i - start), LineEnd::Lf);
            start = i + 2;
            i = start;
        } else {
            i += 2;
        }
    }
    scanned_ = i;
    return start;
}

} // namespace tabvista::csv
