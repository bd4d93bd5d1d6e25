// Choosing a file's field delimiter from its head, once per import, after its encoding is chosen
// and before any line is parsed.
//
// The candidates are comma, tab, semicolon and vertical bar (kFieldDelimiters). Each is tried on
// the head's records, cut exactly as the reader cuts them: quotes follow the field parser's rule
// whatever the delimiter (a quote outside quotes opens them, a doubled quote inside stays one), and
// a line break inside quotes does not end the record. Records are read up to kMaxRecords; a record
// that runs into the end of a head that is not the whole file may be cut short and is not counted;
// blank records are passed over, as the import passes them over.
//
// Scoring, for each candidate: its field count on every record read; the "usual count" is the
// count more than one field long that the most records have (the larger on a tie); its score is
// the number of records that have the usual count. A candidate that gives one field on every
// record has no score. A candidate is consistent when its score is at least half of the records
// read. The consistent candidate with the highest score wins; a tie goes to the candidate first in
// the order comma, tab, semicolon, vertical bar; no consistent candidate means comma. So a title
// line of one field, or a few ragged lines, do not outvote the lines that agree.
#pragma once

#include "encoding/detection.hpp"

#include <cstddef>
#include <string_view>

namespace tabvista::csv {

// The records the choice reads at most.
inline constexpr std::size_t kMaxDelimiterRecords = 100;

// Chooses the delimiter from `text`, the head decoded as UTF-8 (without its byte-order mark);
// `whole_file` says that the head is all of the file.
char detect_delimiter(std::string_view text, bool whole_file);

// The same from the head's bytes in the encoding chosen for them (its byte-order mark, if any, is
// dropped first): what the import does.
char detect_delimiter(std::string_view head, encoding::FileEncoding chosen, bool whole_file);

} // namespace tabvista::csv
