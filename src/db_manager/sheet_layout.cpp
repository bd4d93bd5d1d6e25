/*
 * Builds the SQL text that creates, widens, indexes and drops sheet tables, and reads cell text as
 * a number or a date. Nothing here runs a statement or keeps state: callers receive strings or
 * values and execute the statements in the order given. Creation and widening draw their columns
 * from the same definitions, so a table created wide has the same column order as one widened step
 * by step. The name tests near the end rely on the suffixes that the column naming functions
 * append.
 */
#include "db_manager/sheet_layout.hpp"

#include "db_manager/utf8.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tabvista {

namespace {

// Doubles each quote character inside the text, which is how SQL escapes it: a"b becomes "a""b"
// with double quotes.
std::string quoted(std::string_view text, char quote) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back(quote);
    for (char c : text) {
        out.push_back(c);
        if (c == quote) {
            out.push_back(quote);
        }
    }
    out.push_back(quote);
    return out;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size test must come first, since the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Returns a view into the argument, so the result lives no longer than the caller's text. Text
// that is all white space gives an empty view.
std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [code, length] = utf8::decode(text, begin);
        // A length of 0 has to end the loop, because begin would never advance.
        if (length == 0 || !is_white_space(code)) {
            break;
        }
        begin += length;
    }
    // Walk back over whole characters: find each character's start from the end.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // UTF-8 continuation bytes have the form 10xxxxxx. For U+3000, stored as E3 80 80, the
        // walk steps back over both 80 bytes and stops at E3.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        auto [code, length] = utf8::decode(text, start);
        // The decoded character must reach exactly to end; otherwise stray continuation bytes
        // after a space would be cut off along with it.
        if (length != end - start || !is_white_space(code)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Reads exactly `width` ASCII digits at text[at].
std::optional<int> fixed_digits(std::string_view text, std::size_t at, std::size_t width) {
    if (at + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Data column n as it follows ADD COLUMN, which is also the text SQLite appends to the stored
// CREATE TABLE: text, numeric, date.
std::array<std::string, 3> column_definitions(std::uint32_t n) {
    return {"\"" + text_column(n) + "\" TEXT", "\"" + numeric_column(n) + "\" REAL",
            "\"" + date_column(n) + "\" INTEGER"};
}

// Definitions of data columns from + 1 … to in the order a widening adds them.
std::vector<std::string> widening_definitions(std::uint32_t from, std::uint32_t to) {
    std::vector<std::string> definitions;
    // The kind is the outer loop, so columns are grouped by kind and not by number. From 2 to 4
    // gives col_3, col_4, col_3_real, col_4_real, col_3_date, col_4_date. When to is not above
    // from, the list is empty.
    for (std::size_t kind = 0; kind < 3; ++kind) {
        for (std::uint32_t n = from + 1; n <= to; ++n) {
            definitions.push_back(std::move(column_definitions(n)[kind]));
        }
    }
    return definitions;
}

std::vector<std::string> alter_statements(std::string_view table,
                                          const std::vector<std::string>& definitions) {
    const std::string prefix = "ALTER TABLE \"" + std::string(table) + "\" ADD COLUMN ";
    std::vector<std::string> statements;
    for (const std::string& definition : definitions) {
        // SQLite adds one column per ALTER TABLE, hence one statement for each definition.
        statements.push_back(prefix + definition + ";");
    }
    return statements;
}

} // namespace

std::string quote_identifier(std::string_view name) {
    // SQLite stops reading SQL text at a NUL, so a name holding one would cut the statement short.
    if (name.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a table or column name must not contain a NUL character");
    }
    return quoted(name, '"');
}

std::string sql_string_literal(std::string_view text) {
    return quoted(text, '\'');
}

std::string text_column(std::uint32_t n) {
    return "col_" + std::to_string(n);
}
std::string numeric_column(std::uint32_t n) {
    return text_column(n) + "_real";
}
std::string date_column(std::uint32_t n) {
    return text_column(n) + "_date";
}

std::vector<std::string> create_table_statements(std::string_view table) {
    return create_table_statements(table, {});
}

// Each entry of widths is a total column count reached in turn. With {3, 5} the three kinds of
// columns 1 to 3 come first, then those of 4 and 5, as if the table had been created with 3 and
// widened to 5.
std::vector<std::string> create_table_statements(std::string_view table,
                                                 const std::vector<std::uint32_t>& widths) {
    const std::string name(table);
    // ADD COLUMN appends ", <definition>" before the closing parenthesis of the stored text.
    std::string columns =
        "id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, deleted_at INTEGER DEFAULT NULL";
    std::uint32_t from = 0;
    for (const std::uint32_t to : widths) {
        for (const std::string& definition : widening_definitions(from, to)) {
            columns += ", " + definition;
        }
        // Keeps a smaller later width from moving the start back: after {5, 3} a 6 adds only
        // column 6, where restarting at 3 would define columns 4 and 5 twice and make CREATE TABLE
        // fail.
        from = std::max(from, to);
    }
    // The table comes first because the index statements refer to it.
    return {
        "CREATE TABLE \"" + name + "\" (" + columns + ");",
        "CREATE INDEX \"" + name + "_index\" ON \"" + name + "\" (id);",
        "CREATE INDEX \"" + name + "_ordinal_index\" ON \"" + name + "\" (ordinal);",
        "CREATE INDEX \"" + name + "_deleted_at_index\" ON \"" + name + "\" (deleted_at);",
    };
}

std::vector<std::string> add_column_statements(std::string_view table, std::uint32_t n) {
    const std::array<std::string, 3> definitions = column_definitions(n);
    return alter_statements(table, {definitions.begin(), definitions.end()});
}

std::vector<std::string> widen_statements(std::string_view table, std::uint32_t from,
                                          std::uint32_t to) {
    return alter_statements(table, widening_definitions(from, to));
}

std::string companion_index_statement(std::string_view table, std::string_view column) {
    const std::string t(table);
    const std::string c(column);
    // The index name stands unquoted, so table and column must together form a plain identifier,
    // as in index_Tabc_col_3_real. IF NOT EXISTS makes a repeated call harmless.
    return "CREATE INDEX IF NOT EXISTS index_" + t + "_" + c + " ON \"" + t + "\"(\"" + c + "\")";
}

std::string drop_table_statement(std::string_view table) {
    return "DROP TABLE IF EXISTS " + quote_identifier(table) + ";";
}

// Case-sensitive, and the fixed columns are excluded by prefix. Generated names start with col_,
// so for them the suffix alone decides.
bool is_text_column_name(std::string_view name) {
    return !(starts_with(name, "id") || starts_with(name, "ordinal") ||
             starts_with(name, "deleted_at") || ends_with(name, "_real") ||
             ends_with(name, "_date"));
}

bool is_companion_column_name(std::string_view name) {
    return !(starts_with(name, "id") || starts_with(name, "ordinal") ||
             starts_with(name, "deleted_at")) &&
           (ends_with(name, "_real") || ends_with(name, "_date"));
}

// The shape is checked first because from_chars would also take exponents, "inf" and ".5".
// "-12.50" passes; "1e5", "5.", "+1" and text with surrounding spaces give nothing.
std::optional<double> numeric_value(std::string_view text) {
    // Shape first, by hand: -?digits(.digits)? and nothing else.
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const std::size_t integer_start = i;
    while (i < text.size() && is_digit(text[i])) {
        ++i;
    }
    if (i == integer_start) {
        return std::nullopt;
    }
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction_start = ++i;
        while (i < text.size() && is_digit(text[i])) {
            ++i;
        }
        if (i == fraction_start) {
            return std::nullopt;
        }
    }
    if (i != text.size()) {
        return std::nullopt;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Too large for a double rounds to infinity, too small to zero, keeping the sign.
        const bool negative = text.front() == '-';
        const std::string_view integer = text.substr(negative ? 1 : 0);
        // Without an exponent, a nonzero digit before the point means the number was too large,
        // and none means it was too small. A 1 with 400 zeros gives infinity; "-0." with 400 zeros
        // and a 1 gives negative zero.
        const bool integer_part_nonzero =
            integer.substr(0, integer.find('.')).find_first_not_of('0') != std::string_view::npos;
        const double magnitude = integer_part_nonzero ? HUGE_VAL : 0.0;
        return negative ? -magnitude : magnitude;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Accepts "2024-03-05" or "2024-03-05 14:30:00" after trimming, and counts seconds from 1970-01-01
// with no time zone applied. A date alone means midnight.
std::optional<std::int64_t> date_value(std::string_view raw) {
    const std::string_view text = trim_white_space(raw);
    if (text.size() != 10 && text.size() != 19) {
        return std::nullopt;
    }
    const auto year = fixed_digits(text, 0, 4);
    const auto month = fixed_digits(text, 5, 2);
    const auto day = fixed_digits(text, 8, 2);
    if (!year || !month || !day || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (text.size() == 19) {
        const auto h = fixed_digits(text, 11, 2);
        const auto m = fixed_digits(text, 14, 2);
        const auto s = fixed_digits(text, 17, 2);
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':' || !h || !m || !s || *h > 23 ||
            *m > 59 || *s > 59) {
            return std::nullopt;
        }
        hour = *h;
        minute = *m;
        second = *s;
    }
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{*year},
                              std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // Checks the day against its month and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) {
        return std::nullopt;
    }
    const std::int64_t days = sys_days{date}.time_since_epoch().count();
    // Dates before 1970 come out negative: 1969-12-31 23:59:59 is -1 * 86400 + 86399 = -1.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

} // namespace tabvista
