// What invoke_export asks for, decoded from its arguments with the defaults of absent options
// applied: the text options the page sends become what they mean here, once.
#pragma once

#include "invoke/args.hpp"
#include "invoke/select_request.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

// "Shift-JIS" or "Shift_JIS", and "EUC-JP", exactly as written; any other name, "UTF-8" included,
// is UTF-8. UTF-16 has no name here: only a save back over a UTF-16 file writes it.
enum class ExportEncoding { Utf8, ShiftJis, EucJp, Utf16Le, Utf16Be };
// The escape text the page sends: "\\n" is LF, "\\r" CR, anything else (absent too) CR LF.
enum class LineEnding { CrLf, Lf, Cr };
// "required", "non-numeric"; anything else (absent too) quotes every field.
enum class QuoteMode { All, Required, NonNumeric };

struct ExportRequest {
    std::string filename;
    std::string table;
    std::vector<std::string> columns;
    std::uint64_t limit = 0;
    std::uint64_t offset = 0;
    ExportEncoding encoding = ExportEncoding::Utf8;
    LineEnding line_ending = LineEnding::CrLf;
    QuoteMode quote_mode = QuoteMode::All;
    // Whether the file starts with a byte-order mark: asked for (the default) and the encoding
    // named "UTF-8" in any letter case. A save back writes UTF-16's mark likewise.
    bool bom = true;
    // Whether the last line ends with a line break too, as it always does but in a save back
    // over a file whose last line had none.
    bool final_line_break = true;
    bool all = false;
    // Line breaks inside a value written as the two characters backslash and n, so that every
    // row stays on one line for programs that read a CSV file line by line.
    bool escape_newline = false;
    // The field separator: ",", ";", "|" or a tab; comma when absent.
    char delimiter = ',';
    // Without `all`: the page's sort and filters, read as invoke_select reads them, so that the
    // slice is the rows the page shows, in the order it shows them. Empty: natural order.
    std::vector<std::pair<std::string, SortDirection>> order;
    std::vector<PageFilter> filters;
    // The request's place among all exports of the process, in the order they were asked for
    // (next_export_sequence): of two exports to one file the later one's content stays.
    std::uint64_t sequence = 0;
};

ExportRequest decode_export_request(const Args& args);

// 1, 2, 3, … in the order of the calls, from any thread.
std::uint64_t next_export_sequence();

std::string_view line_ending_bytes(LineEnding ending);

} // namespace tabvista
