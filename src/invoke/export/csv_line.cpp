#include "invoke/export/csv_line.hpp"

#include "db_manager/utf8.hpp"
#include "encoding/encoding.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tabvista {

namespace {

// Unicode 14's decimal digits (general category Nd), as ranges.
constexpr std::pair<char32_t, char32_t> kDecimalDigits[] = {
    {0x30, 0x39},       {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},
    {0x966, 0x96F},     {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},
    {0xB66, 0xB6F},     {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},
    {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},
    {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},
    {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},
    {0x1A90, 0x1A99},   {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},
    {0x1C50, 0x1C59},   {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},
    {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},
    {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F},
    {0x110F0, 0x110F9}, {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9},
    {0x11450, 0x11459}, {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9},
    {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59},
    {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9},
    {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

bool is_decimal_digit(char32_t c) {
    const auto it =
        std::upper_bound(std::begin(kDecimalDigits), std::end(kDecimalDigits), c,
                         [](char32_t value, const std::pair<char32_t, char32_t>& range) {
                             return value < range.first;
                         });
    return it != std::begin(kDecimalDigits) && c <= std::prev(it)->second;
}

// Writes `text` with each line break (CR LF, LF or CR) as backslash and n; returns whether
// there was one. A CR LF pair is one break, so it becomes one \\n, not two.
bool escape_line_breaks(std::string_view text, std::string& out) {
    if (text.find_first_of("\r\n") == std::string_view::npos) {
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += "\\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out.push_back(c);
        }
    }
    return true;
}

// Whether the field holds the separator, a line break or a double quote. One pass over the
// bytes: find_first_of looks the set up again for every byte, a tenth of an export's time.
bool has_csv_special(std::string_view field, char separator) {
    return std::any_of(field.begin(), field.end(), [separator](char c) {
        return c == separator || c == '\n' || c == '\r' || c == '"';
    });
}

bool needs_quotes(QuoteMode mode, char separator, std::string_view field) {
    switch (mode) {
    case QuoteMode::All:
        return true;
    case QuoteMode::Required:
        return has_csv_special(field, separator);
    case QuoteMode::NonNumeric:
        return !is_numeric_text(field);
    }
    return true;
}

// encoding_rs has no UTF-16 encoder (the WHATWG standard writes none): the code units are
// written here from the text, which is valid UTF-8.
void append_unit(char16_t unit, bool little, std::string& out) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    out.push_back(little ? low : high);
    out.push_back(little ? high : low);
}

} // namespace

void append_utf16(std::string_view utf8, bool little, std::string& out) {
    for (std::size_t i = 0; i < utf8.size();) {
        const auto [code, length] = utf8::decode(utf8, i);
        if (length == 0) {
            // Not UTF-8 (never so here): the byte's own replacement.
            append_unit(0xFFFD, little, out);
            ++i;
            continue;
        }
        i += length;
        if (code >= 0x10000) {
            const char32_t v = code - 0x10000;
            append_unit(static_cast<char16_t>(0xD800 + (v >> 10)), little, out);
            append_unit(static_cast<char16_t>(0xDC00 + (v & 0x3FF)), little, out);
        } else {
            append_unit(static_cast<char16_t>(code), little, out);
        }
    }
}

bool is_numeric_text(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && field[i] == '-') {
        ++i;
    }
    const auto digits = [&] {
        std::size_t count = 0;
        while (i < field.size()) {
            const auto [code, length] = utf8::decode(field, i);
            if (length == 0 || !is_decimal_digit(code)) {
                break;
            }
            i += length;
            ++count;
        }
        return count;
    };
    if (digits() == 0) {
        return false;
    }
    if (i < field.size() && field[i] == '.') {
        ++i;
        if (digits() == 0) {
            return false;
        }
    }
    return i == field.size();
}

namespace csv_export {

LineWriter::LineWriter(const ExportRequest& request, char separator, UnmappableTally& unmappable)
    : encoding_(request.encoding), utf16_(request.encoding == ExportEncoding::Utf16Le ||
                                          request.encoding == ExportEncoding::Utf16Be),
      final_line_break_(request.final_line_break), quote_mode_(request.quote_mode),
      escape_newline_(request.escape_newline), separator_(separator),
      ending_(line_ending_bytes(request.line_ending)), unmappable_(unmappable) {}

void LineWriter::write(const std::vector<std::string_view>& fields, std::string& out) {
    // Without a final line break, each line but the first begins with the one before it ending.
    if (!final_line_break_ && !first_line_) {
        append_ascii(ending_, out);
    }
    first_line_ = false;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (c > 0) {
            append_ascii(std::string_view(&separator_, 1), out);
        }
        append_encoded(formed(fields[c]), out);
    }
    if (final_line_break_) {
        append_ascii(ending_, out);
    }
}

void LineWriter::append_ascii(std::string_view text, std::string& out) {
    if (utf16_) {
        append_encoded(text, out);
    } else {
        out.append(text);
    }
}

// The field as written before encoding: quoted, with inner quotes doubled, when the quoting
// rule asks for it.
std::string_view LineWriter::formed(std::string_view text) {
    // Escaped first: a value whose only reason for quotes was a line break needs none.
    if (escape_newline_ && escape_line_breaks(text, escaped_)) {
        text = escaped_;
    }
    if (!needs_quotes(quote_mode_, separator_, text)) {
        return text;
    }
    quoted_.assign(1, '"');
    for (char ch : text) {
        quoted_.push_back(ch);
        if (ch == '"') {
            quoted_.push_back('"');
        }
    }
    quoted_.push_back('"');
    return quoted_;
}

void LineWriter::append_encoded(std::string_view text, std::string& out) {
    switch (encoding_) {
    case ExportEncoding::ShiftJis:
        encoding::encode(encoding::Encoding::ShiftJis, text, out, &unmappable_);
        break;
    case ExportEncoding::EucJp:
        encoding::encode(encoding::Encoding::EucJp, text, out, &unmappable_);
        break;
    case ExportEncoding::Utf8:
        out.append(text);
        break;
    case ExportEncoding::Utf16Le:
    case ExportEncoding::Utf16Be:
        append_utf16(text, encoding_ == ExportEncoding::Utf16Le, out);
        break;
    }
}

} // namespace csv_export

} // namespace tabvista
