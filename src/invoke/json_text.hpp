// Writing JSON text straight into one buffer, for results too large to build as JSON objects
// first (a page of 50,000 rows, a console result over a whole sheet).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tabvista::json_text {

// Appends a JSON string. The text must be valid UTF-8 (check with is_valid_utf8 first).
void append_string(std::string& out, std::string_view utf8);
void append_integer(std::string& out, std::int64_t value);
// Appends a number that reads as floating point: a whole number keeps a fractional part (1.0);
// a value JSON cannot express (an infinity) is written as null.
void append_float(std::string& out, double value);

// Appends a JSON list of `items`, each written by append_item(out, item).
template <typename Items, typename AppendItem>
void append_list(std::string& out, const Items& items, AppendItem append_item) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        append_item(out, item);
    }
    out.push_back(']');
}

bool is_valid_utf8(std::string_view text);
// Replaces every malformed UTF-8 sequence by U+FFFD.
std::string to_valid_utf8(std::string_view text);
// The same into `out`, replacing its content and reusing its capacity.
void to_valid_utf8(std::string_view text, std::string& out);

} // namespace tabvista::json_text
