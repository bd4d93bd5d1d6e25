// Lines → records: counts the lines of a file, decodes every line in the file's encoding and
// parses it into fields, and keeps count of what the user must be told: lines that gave no record
// because their quote never closed, and characters that decoding had to replace.
//
// A record whose quoted field holds a line break spans several lines; they are joined, with the
// line breaks as they stood in the file, into one record numbered by its first line. A quote that
// never closes must not swallow the file: when the joined text would pass kMaxRecordBytes or
// kMaxRecordLines, or the file ends first, the first line gives no record and the lines after it
// are read again one by one.
#pragma once

#include "encoding/detection.hpp"
#include "encoding/encoding.hpp"
#include "invoke/import/line_splitter.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista::csv {

struct Record {
    // Line number of the record's first line; lines are numbered from 1 in the order the splitter
    // hands them over, and every line counts, also those that give no record.
    std::uint64_t first_line = 0;
    std::uint64_t last_line = 0;
    const std::vector<std::string>* fields = nullptr;
};

// What reading a file came to, besides its records.
struct ReadingReport {
    encoding::Encoding encoding = encoding::Encoding::Utf8;
    // Lines that gave no record because a quote opened in them never closed.
    std::uint64_t dropped_lines = 0;
    // The first kMaxDroppedLineNumbers of them, in order.
    std::vector<std::uint64_t> dropped_line_numbers;
    // U+FFFD written for malformed bytes (not those the file itself holds).
    std::uint64_t replacements = 0;
    // The field delimiter the records were parsed with.
    char delimiter = ',';
    // Whether the file began with its encoding's byte-order mark.
    bool bom = false;
    // The line break most of the file's line breaks were (inside quoted values too); CR LF when
    // there is none, or on a tie with it, then LF before CR.
    LineEnd line_ending = LineEnd::CrLf;
    // Whether the file's last byte (or UTF-16 unit) ended a line.
    bool ends_with_line_break = false;
};

class RecordReader {
public:
    static constexpr std::size_t kMaxRecordBytes = 1 << 20;
    static constexpr std::size_t kMaxRecordLines = 10000;
    static constexpr std::size_t kMaxDroppedLineNumbers = 10;

    using RecordConsumer = std::function<void(const Record& record)>;

    explicit RecordReader(RecordConsumer consume);
    ~RecordReader();

    // The file's encoding, chosen from its first bytes before its first line arrives. Without
    // it, the first line is taken for the file's head and the encoding chosen from that alone.
    void use_encoding(encoding::FileEncoding chosen);
    // The field delimiter, chosen likewise; comma unless told.
    void use_delimiter(char delimiter) { delimiter_ = delimiter; }
    // One line from the splitter, without its terminator.
    void add_line(std::string_view bytes, LineEnd end);
    // The file has ended: a record still waiting for its closing quote gives none.
    void finish();
    ReadingReport report() const;

private:
    struct PendingLine {
        std::uint64_t number;
        std::string text;
        LineEnd end;
    };

    // Handles decoded lines in order, joining each to the open record or starting a new one.
    void drain(std::deque<PendingLine>& queue);
    void emit_joined();
    // The open record cannot close: its first line gives nothing, the others go back to the
    // front of `queue` to be taken again one by one.
    void give_up_open_record(std::deque<PendingLine>& queue);

    RecordConsumer consume_;
    std::uint64_t line_count_ = 0;
    char delimiter_ = ',';
    // Line breaks of each kind so far, indexed by LineEnd; and how the last line handed over
    // ended, and whether it was empty.
    std::uint64_t ends_[4] = {0, 0, 0, 0};
    LineEnd last_end_ = LineEnd::None;
    bool last_empty_ = true;
    encoding::FileEncoding encoding_{encoding::Encoding::Utf8, 0};
    std::unique_ptr<encoding::LineDecoder> decoder_;
    std::uint64_t dropped_lines_ = 0;
    std::vector<std::uint64_t> dropped_line_numbers_;
    std::vector<std::string> fields_;
    // The lines of a record whose quote is still open, and their total size in bytes.
    std::deque<PendingLine> open_;
    std::size_t open_bytes_ = 0;
    std::string joined_;
};

} // namespace tabvista::csv
