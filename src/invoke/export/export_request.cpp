/*
 * Turns the arguments of an export call into an ExportRequest, mapping option texts to enums and
 * filling in defaults for absent ones. The encoding, line ending and quoting mappers reject
 * nothing: an unknown name falls back to a default. The decoder leaves sequence at 0, so a number
 * from next_export_sequence has to be set separately.
 */
#include "invoke/export/export_request.hpp"

#include "invoke/file_format_args.hpp"

#include <atomic>

namespace tabvista {

namespace {

std::string upper_ascii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

ExportEncoding export_encoding(const std::string& name) {
    // "Shift_JIS" is the standard's name, the one emit-import-report gives a file read in it; the
    // export dialog sends "Shift-JIS". Either must write Shift_JIS.
    if (name == "Shift-JIS" || name == "Shift_JIS") {
        return ExportEncoding::ShiftJis;
    }
    if (name == "EUC-JP") {
        return ExportEncoding::EucJp;
    }
    return ExportEncoding::Utf8;
}

// Compares with a backslash followed by a letter, not a real control character; an actual LF here
// would give CR LF.
LineEnding line_ending(const std::string& escaped) {
    if (escaped == "\\n") {
        return LineEnding::Lf;
    }
    if (escaped == "\\r") {
        return LineEnding::Cr;
    }
    return LineEnding::CrLf;
}

QuoteMode quote_mode(const std::string& name) {
    if (name == "required") {
        return QuoteMode::Required;
    }
    if (name == "non-numeric") {
        return QuoteMode::NonNumeric;
    }
    return QuoteMode::All;
}

} // namespace

ExportRequest decode_export_request(const Args& args) {
    ExportRequest request;
    request.filename = args.string("filename");
    request.table = args.string("table");
    request.columns = args.strings("columns");
    request.limit = args.u64("limit");
    request.offset = args.u64("offset");
    // The name is kept beside the enum because the mark depends on it: "utf-8" and "latin1" both
    // become Utf8, but only the first can get a mark.
    const std::string encoding = args.optional_string("encoding").value_or("UTF-8");
    request.encoding = export_encoding(encoding);
    request.line_ending = line_ending(args.optional_string("lineEnding").value_or(""));
    request.quote_mode = quote_mode(args.optional_string("quoteMode").value_or(""));
    // A name we do not know is written as UTF-8, but without a mark: only "UTF-8" asks for one.
    request.bom = args.optional_bool("bom").value_or(true) && upper_ascii(encoding) == "UTF-8";
    request.all = args.optional_bool("all").value_or(false);
    request.escape_newline = args.optional_bool("escapeNewline").value_or(false);
    request.delimiter = optional_delimiter_arg(args, "delimiter").value_or(',');
    if (const auto order = args.optional_sort_map("order")) {
        request.order = decode_page_order(*order);
    }
    if (const auto filters = args.optional_filters("filters")) {
        request.filters = decode_page_filters(*filters);
    }
    return request;
}

// fetch_add returns the old value, so the first call gives 1. Relaxed order is enough, as the
// number publishes no other data.
std::uint64_t next_export_sequence() {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string_view line_ending_bytes(LineEnding ending) {
    switch (ending) {
    case LineEnding::Lf:
        return "\n";
    case LineEnding::Cr:
        return "\r";
    // Leaves the switch for the shared return. The views point at string literals, so LineWriter
    // can keep one for its whole life.
    case LineEnding::CrLf:
        break;
    }
    return "\r\n";
}

} // namespace tabvista
