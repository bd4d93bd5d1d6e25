// Forming the lines of an exported CSV file: each field quoted by the request's quoting rule
// (inner quotes doubled), line breaks inside a value written as \n when asked, the fields joined
// by the field separator and the line ended by the request's line ending, all in the request's
// encoding. The separator (the request's delimiter) is a value of its own everywhere it counts:
// joining, and deciding that a field needs quotes, so "required" quoting quotes a value holding
// the separator in use and not one holding a comma when the separator is another.
#pragma once

#include "invoke/export/export_report.hpp"
#include "invoke/export/export_request.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

// A field as numeric text for "non-numeric" quoting: -?digits(.digits)? with any Unicode decimal
// digit (full-width digits count).
bool is_numeric_text(std::string_view field);

// Appends valid UTF-8 `utf8` as UTF-16 code units, little- or big-endian.
void append_utf16(std::string_view utf8, bool little, std::string& out);

namespace csv_export {

// Forms one line of fields by the quoting rule and appends it in the request's encoding,
// counting the characters the encoding lacks in `unmappable`.
class LineWriter {
public:
    LineWriter(const ExportRequest& request, char separator, UnmappableTally& unmappable);

    void write(const std::vector<std::string_view>& fields, std::string& out);

private:
    std::string_view formed(std::string_view text);
    void append_encoded(std::string_view text, std::string& out);
    // A separator or line ending: as it is, or as UTF-16 units.
    void append_ascii(std::string_view text, std::string& out);

    ExportEncoding encoding_;
    bool utf16_;
    bool final_line_break_;
    bool first_line_ = true;
    QuoteMode quote_mode_;
    bool escape_newline_;
    char separator_;
    std::string_view ending_;
    UnmappableTally& unmappable_;
    std::string escaped_;
    std::string quoted_;
};

} // namespace csv_export

} // namespace tabvista
