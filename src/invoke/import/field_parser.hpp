// Reading a CSV file, last stage: decoded text → fields, separated by the file's delimiter
// (delimiter_detection.hpp) with double-quote quoting, the same for every delimiter. A line ends a
// record even inside quotes; the RecordReader (record_reader.hpp) asks ends_inside_quotes to join
// the lines of a quoted field that holds a line break.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabvista::csv {

// Splits one decoded line into `fields` (reusing its strings). Returns false, leaving `fields`
// unspecified, when the line ends inside quotes.
bool parse_line(std::string_view text, std::vector<std::string>& fields, char delimiter = ',');

// Whether a quote is still open at the end of `text` when scanning starts with the quote flag as
// `open_at_start`. Scanning a record line by line with this gives the same answer as scanning the
// joined record, since the terminator between two lines is never a quote.
bool ends_inside_quotes(std::string_view text, bool open_at_start);

} // namespace tabvista::csv
