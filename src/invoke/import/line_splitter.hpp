// Reading a CSV file, first stage: file → raw lines. The LineSplitter reads blocks and cuts them
// at CR, LF and CR LF, before any decoding, in byte mode or (for a UTF-16 file) on whole 16-bit
// units. The RecordReader (record_reader.hpp) decodes the lines and joins those of a record whose
// quoted field holds a line break; the field parser (field_parser.hpp) cuts records into fields.
#pragma once

#include "encoding/encoding.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tabvista::csv {

// What ended a line. None: the file ended without a terminator.
enum class LineEnd { None, Lf, Cr, CrLf };

// The terminator's text as it stands in decoded text.
std::string_view line_end_text(LineEnd end);

enum class SplitterMode { Bytes, Utf16Le, Utf16Be };

// How the lines of a file in `encoding` are cut.
SplitterMode splitter_mode(encoding::Encoding encoding);

class LineSplitter {
public:
    static constexpr std::size_t kBlockSize = 1 << 20;
    // The unfinished line is held whole until its terminator comes, so a file without line
    // breaks would be held whole: lines are bounded, in bytes without their terminator.
    static constexpr std::size_t kMaxLineBytes = std::size_t{256} << 20;

    using LineConsumer = std::function<void(std::string_view line, LineEnd end)>;
    // Called after every read with the bytes read so far: `at_end` for the read that found the
    // end of the file, before the last line is handed over. It may throw to stop the reading.
    using ReadObserver = std::function<void(std::uint64_t bytes_read, bool at_end)>;
    // Chooses how lines are cut from the file's first bytes, once, before any line is handed
    // over: `head` is the first kHeadBytes of the file, or all of it when it is shorter
    // (`whole_file`). The file's encoding is chosen there too, so that a UTF-16 file without a
    // byte-order mark is still cut on whole units.
    using HeadInspector = std::function<SplitterMode(std::string_view head, bool whole_file)>;
    static constexpr std::size_t kHeadBytes = std::size_t{1} << 20;

    explicit LineSplitter(std::size_t block_size = kBlockSize,
                          std::size_t max_line_bytes = kMaxLineBytes);

    // Reads the open file `fd` to its end and hands over every line in order. Throws
    // std::system_error when a read fails, and ReasonedError for a line longer than the bound,
    // as soon as it is seen to be longer: beyond the head, its bytes are never held beyond the
    // bound and a block. Without `inspect_head`, a UTF-16 byte-order mark at the start of the
    // file chooses UTF-16 mode.
    void run(int fd, const LineConsumer& consume, const ReadObserver& observe = {},
             const HeadInspector& inspect_head = {});

private:
    // Hands over every complete line of buffer_ and keeps only the unfinished one.
    void scan(const LineConsumer& consume, bool at_file_start);
    // Hands over every complete line of buffer_ and returns where the unfinished line begins;
    // leaves in scanned_ where scanning must resume once more bytes arrive.
    std::size_t scan_bytes(const LineConsumer& consume, bool at_file_start);
    std::size_t scan_utf16(const LineConsumer& consume);
    void hand_over(const LineConsumer& consume, std::string_view line, LineEnd end);
    [[noreturn]] void refuse_long_line() const;

    std::size_t block_size_;
    std::size_t max_line_bytes_;
    // Lines handed over so far.
    std::uint64_t lines_ = 0;
    SplitterMode mode_ = SplitterMode::Bytes;
    std::string buffer_;
    // Bytes of buffer_ already scanned without finding a terminator (they belong to the
    // unfinished line), so that a long line is not scanned again for every block. A trailing CR
    // is not counted: whether it pairs with an LF is known only once the next block arrives.
    std::size_t scanned_ = 0;
};

} // namespace tabvista::csv
