// The CSV reading stages on arbitrary bytes: the line splitter (byte and UTF-16 modes, the mode
// chosen by the input's first bytes as for a file) must cut the same lines whatever its block
// size, and the delimiter's choice, the record reader and the field parser must take every line
// without fault, with every delimiter.
//
// The first input byte picks the small block size compared against one block for the whole
// input, and the delimiter the records are parsed with; the rest is the file.
#include "encoding/detection.hpp"
#include "invoke/file_format_args.hpp"
#include "invoke/import/delimiter_detection.hpp"
#include "invoke/import/field_parser.hpp"
#include "invoke/import/line_splitter.hpp"
#include "invoke/import/record_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tabvista::csv::LineEnd;
using tabvista::csv::LineSplitter;
using Lines = std::vector<std::pair<std::string, LineEnd>>;

// The splitter reads from a file descriptor: an anonymous in-memory file holds the input.
int memory_file(std::string_view bytes) {
    const int fd = ::memfd_create("csv", 0);
    if (fd < 0)
        std::abort();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            std::abort();
        written += static_cast<std::size_t>(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
    return fd;
}

Lines split(std::string_view bytes, std::size_t block_size) {
    Lines lines;
    const int fd = memory_file(bytes);
    LineSplitter splitter(block_size);
    splitter.run(fd, [&](std::string_view line, LineEnd end) { lines.emplace_back(line, end); });
    ::close(fd);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t small_block = 1 + data[0] % 64;
    const char delimiter = tabvista::kFieldDelimiters[data[0] / 64];
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Fuzz inputs stay under 4 KiB, so one such block holds the whole file, as the default 1 MiB
    // block does for it, at a fraction of the cost.
    const Lines whole = split(file, 4096);
    if (split(file, small_block) != whole)
        std::abort();

    for (const bool whole_file : {true, false}) {
        const auto chosen = tabvista::encoding::detect_file_encoding(file, whole_file);
        const char detected = tabvista::csv::detect_delimiter(file, chosen, whole_file);
        if (detected != ',' && detected != '\t' && detected != ';' && detected != '|')
            std::abort();
    }

    std::uint64_t last_line = 0;
    tabvista::csv::RecordReader records([&](const tabvista::csv::Record& record) {
        // Records come in file order, each within the lines read so far.
        if (record.first_line <= last_line || record.last_line < record.first_line)
            std::abort();
        last_line = record.last_line;
    });
    records.use_delimiter(delimiter);
    for (const auto& [line, end] : whole)
        records.add_line(line, end);
    records.finish();

    std::vector<std::string> fields;
    tabvista::csv::parse_line(file, fields, delimiter);
    return 0;
}
