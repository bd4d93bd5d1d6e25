// The one way a CSV file is read into records, for the import and for its preview alike: the
// splitter cuts the file into lines, the encoding and the delimiter are chosen from the file's
// head (unless the caller gives them) before any line is handed over, and the record reader
// decodes and parses the lines.
#pragma once

#include "encoding/detection.hpp"
#include "encoding/encoding.hpp"
#include "invoke/import/line_splitter.hpp"
#include "invoke/import/record_reader.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista::csv {

// What the caller fixes instead of detecting.
struct ReadingChoice {
    std::optional<encoding::Encoding> encoding;
    std::optional<char> delimiter;
};

// The file's encoding when it is given: its byte-order mark is dropped only when the head begins
// with that encoding's own mark.
encoding::FileEncoding given_encoding(encoding::Encoding encoding, std::string_view head);

// A record that gives no row: every field empty.
bool is_blank_record(const std::vector<std::string>& fields);

class CsvSource {
public:
    CsvSource(ReadingChoice choice, RecordReader::RecordConsumer consume);

    // Reads the open file `fd` to its end through `splitter` (whose failures it lets through),
    // then ends the reading: a record still waiting for its closing quote gives none.
    void run(int fd, LineSplitter& splitter, const LineSplitter::ReadObserver& observe = {});
    // What the reading came to so far; after an interrupted run, the encoding and delimiter
    // chosen are in it once the head was seen.
    ReadingReport report() const { return records_.report(); }

private:
    ReadingChoice choice_;
    RecordReader records_;
};

} // namespace tabvista::csv
