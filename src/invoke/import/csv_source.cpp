/*
 * Wires the line splitter to the record reader for one pass over a file: the head settles the
 * reader's encoding and delimiter and the splitter's mode, then the lines flow through.
 */
#include "invoke/import/csv_source.hpp"

#include "invoke/import/delimiter_detection.hpp"

#include <algorithm>

namespace tabvista::csv {

encoding::FileEncoding given_encoding(encoding::Encoding encoding, std::string_view head) {
    const std::string_view mark = encoding::byte_order_mark(encoding);
    return {encoding, !mark.empty() && head.starts_with(mark) ? mark.size() : 0};
}

bool is_blank_record(const std::vector<std::string>& fields) {
    // True for a record without fields as well, since all_of holds on an empty range; a field of
    // one space makes the record count.
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& field) { return field.empty(); });
}

CsvSource::CsvSource(ReadingChoice choice, RecordReader::RecordConsumer consume)
    : choice_(choice), records_(std::move(consume)) {}

void CsvSource::run(int fd, LineSplitter& splitter, const LineSplitter::ReadObserver& observe) {
    splitter.run(
        fd, [&](std::string_view line, LineEnd end) { records_.add_line(line, end); }, observe,
        // Chosen once, from the file's first bytes, before any record exists.
        [&](std::string_view head, bool whole_file) {
            const encoding::FileEncoding chosen =
                choice_.encoding ? given_encoding(*choice_.encoding, head)
                                 : encoding::detect_file_encoding(head, whole_file);
            records_.use_encoding(chosen);
            // The encoding has to be settled first, because detection decodes the head with it.
            records_.use_delimiter(choice_.delimiter ? *choice_.delimiter
                                                     : detect_delimiter(head, chosen, whole_file));
            return splitter_mode(chosen.encoding);
        });
    // Not reached when the splitter or the observer throws.
    records_.finish();
}

} // namespace tabvista::csv
