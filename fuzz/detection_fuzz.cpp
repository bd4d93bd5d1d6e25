// The choice of a file's encoding, as an import makes it: the line splitter hands the file's first
// MiB (or the whole of a shorter file) to the detection once, before any line.
//
// Any head gets an answer that fits it: a byte-order mark is dropped only where there is one.
// The answer is the head's alone: a file whose first MiB is the same gets the same encoding
// whatever bytes follow that MiB and however the file is read, in small blocks or large. The
// detection is a function of the head and of whether it is the whole file, so that holds when the
// splitter hands it the same two: the file's first MiB (all of a shorter file), and "not whole"
// exactly when more follows.
//
// The input is the head of a short file, and, when its first byte says so (three times in 32:
// a MiB takes forty times longer to look at), what fills a whole MiB: the input repeated, the
// input after ASCII lines so that it ends exactly at the MiB (a character may be cut there), or
// the input before ASCII lines.
#include "encoding/detection.hpp"
#include "invoke/import/line_splitter.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

using tabvista::csv::LineSplitter;
using tabvista::csv::SplitterMode;
using tabvista::encoding::detect_file_encoding;
using tabvista::encoding::Encoding;
using tabvista::encoding::FileEncoding;
using tabvista::encoding::kDetectionHeadBytes;

constexpr std::size_t kMiB = kDetectionHeadBytes;

void require(bool holds) {
    if (!holds)
        std::abort();
}

// The answer names an encoding, and drops a mark only where the head starts with one.
void check_answer(std::string_view head, const FileEncoding& chosen) {
    switch (chosen.encoding) {
    case Encoding::Utf8:
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
    case Encoding::ShiftJis:
    case Encoding::EucJp:
        break;
    default:
        std::abort();
    }
    const std::size_t lf = head.starts_with('\n') ? 1 : 0;
    switch (chosen.bom_length) {
    case 0:
        break;
    case 2:
        require((chosen.encoding == Encoding::Utf16Le && head.starts_with("\xFF\xFE")) ||
                (chosen.encoding == Encoding::Utf16Be && head.starts_with("\xFE\xFF")));
        break;
    case 3:
        require(chosen.encoding == Encoding::Utf8 && head.substr(lf).starts_with("\xEF\xBB\xBF"));
        break;
    default:
        std::abort();
    }
}

int memory_file(std::string_view bytes) {
    const int fd = ::memfd_create("head", 0);
    require(fd >= 0);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        require(n > 0);
        written += static_cast<std::size_t>(n);
    }
    require(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

struct HeadSeen {};

// What the import's line splitter hands the detection for `file` read in blocks of
// `block_size`: its one look at the head, after which reading stops.
struct SplitterHead {
    std::string head;
    bool whole_file = false;
};

SplitterHead head_seen_by_import(std::string_view file, std::size_t block_size) {
    const int fd = memory_file(file);
    SplitterHead seen;
    try {
        LineSplitter(block_size)
            .run(
                fd, [](std::string_view, tabvista::csv::LineEnd) { std::abort(); }, {},
                [&](std::string_view head, bool whole_file) -> SplitterMode {
                    seen = {std::string(head), whole_file};
                    throw HeadSeen{};
                });
        std::abort();
    } catch (const HeadSeen&) {
    }
    ::close(fd);
    return seen;
}

// A first MiB made from the input in the way `shape` (0 to 2) names.
std::string whole_head(std::string_view input, unsigned shape) {
    std::string head;
    head.reserve(kMiB);
    switch (shape) {
    case 0:
        while (head.size() < kMiB)
            head.append(input);
        break;
    case 1: {
        const std::size_t length = std::min(input.size(), kMiB);
        while (head.size() + 4 <= kMiB - length)
            head.append("a,b\n");
        head.resize(kMiB - length, 'x');
        head.append(input.substr(0, length));
        break;
    }
    default:
        head.append(input.substr(0, kMiB));
        while (head.size() < kMiB)
            head.append("a,b\n");
        break;
    }
    head.resize(kMiB);
    return head;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The input as a whole short file, and as the start of a longer one.
    for (const bool whole_file : {true, false}) {
        check_answer(input, detect_file_encoding(input, whole_file));
    }
    // The detection is a function of the head and of whether it is the whole file alone, so the
    // import's choice is the same whenever the splitter hands over the same two.
    if (size < kMiB) {
        for (const std::size_t block : {std::size_t{1} + static_cast<unsigned char>(input[0]) % 7,
                                        LineSplitter::kBlockSize}) {
            const SplitterHead seen = head_seen_by_import(input, block);
            require(seen.whole_file && seen.head == input);
        }
    }

    // A file of a whole MiB and more: whatever follows the MiB, and in blocks of whatever size it
    // is read, the choice is the MiB's. (Two readings: each looks at a whole MiB.)
    const unsigned shape = static_cast<unsigned char>(input[0]) % 32;
    if (shape > 2)
        return 0;
    const std::string head = whole_head(input, shape);
    check_answer(head, detect_file_encoding(head, false));
    for (const auto& [tail, block] : {std::pair<std::string_view, std::size_t>{input, 4096},
                                      {"\n\xFF", LineSplitter::kBlockSize + 7}}) {
        const SplitterHead seen = head_seen_by_import(head + std::string(tail), block);
        require(!seen.whole_file && seen.head == head);
    }
    return 0;
}
