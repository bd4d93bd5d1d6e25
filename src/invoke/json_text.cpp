/*
 * Appends JSON text to a caller's buffer, and checks or repairs the UTF-8 that goes into it.
 * Nothing is validated while writing: append_string copies bytes from 0x80 up as they stand, so
 * text of unknown origin goes through is_valid_utf8 or to_valid_utf8 first. Both walk the text
 * with utf8::read and take a length of 0 as a malformed sequence.
 */
#include "invoke/json_text.hpp"

#include "db_manager/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tabvista::json_text {

void append_string(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain_start = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(utf8.substr(plain_start, i - plain_start));
        plain_start = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(utf8.substr(plain_start));
    out.push_back('"');
}

void append_integer(std::string& out, std::int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void append_float(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // to_chars without a precision gives the shortest digits that read back as the same double.
    // 5.0 comes out as "5" and needs the ".0" below; 1e+22 already reads as floating point by its
    // "e".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".e") == std::string_view::npos) {
        out += ".0";
    }
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, the bulk of most sheets, are checked eight bytes at a time: a page
        // checks every cell it sends.
        if (std::uint64_t word = 0; text.size() - i >= sizeof word) {
            // memcpy allows any alignment, and the mask tests the top bit of all eight bytes, so
            // byte order does not matter.
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080u) == 0) {
                i += sizeof word;
                continue;
            }
        }
        const utf8::Sequence sequence = utf8::read(text, i);
        if (sequence.length == 0) {
            return false;
        }
        i += sequence.length;
    }
    return true;
}

std::string to_valid_utf8(std::string_view text) {
    std::string out;
    to_valid_utf8(text, out);
    return out;
}

void to_valid_utf8(std::string_view text, std::string& out) {
    // Cleared before `text` is read, so `text` must not be a view into `out`.
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const utf8::Sequence sequence = utf8::read(text, i);
        if (sequence.length == 0) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text.substr(i, sequence.length));
        }
        // `skip`, not `length`, moves on: `length` is 0 at a malformed sequence and the loop would
        // never end.
        i += sequence.skip;
    }
}

} // namespace tabvista::json_text
