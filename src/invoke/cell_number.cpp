#include "invoke/cell_number.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

namespace tabvista {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the white space character JavaScript trims at the start of `text`, or 0.
std::size_t leading_space(std::string_view text) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned first = byte(0);
    if (first == ' ' || (first >= 0x09 && first <= 0x0D)) {
        return 1;
    }
    if (first == 0xC2 && byte(1) == 0xA0) { // U+00A0
        return 2;
    }
    if (first == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) { // U+1680
        return 3;
    }
    if (first == 0xE2 && byte(1) == 0x80) {
        const unsigned last = byte(2);
        // U+2000…U+200A, U+2028, U+2029, U+202F
        if ((last >= 0x80 && last <= 0x8A) || last == 0xA8 || last == 0xA9 || last == 0xAF) {
            return 3;
        }
    }
    if (first == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) { // U+205F
        return 3;
    }
    if (first == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) { // U+3000
        return 3;
    }
    if (first == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) { // U+FEFF
        return 3;
    }
    return 0;
}

// The length of the white space character JavaScript trims at the end of `text`, or 0.
std::size_t trailing_space(std::string_view text) {
    for (std::size_t length = 1; length <= 3 && length <= text.size(); ++length) {
        const std::string_view tail = text.substr(text.size() - length);
        // Only a whole character counts: its first byte must not continue another one.
        if (leading_space(tail) == length) {
            return length;
        }
    }
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (const std::size_t n = leading_space(text)) {
        text.remove_prefix(n);
    }
    while (const std::size_t n = trailing_space(text)) {
        text.remove_suffix(n);
    }
    return text;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 99;
}

// Hexadecimal digits without prefix as a double, rounded to nearest; too large is infinite.
double hex_value(std::string_view digits) {
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                              std::chars_format::hex);
    if (error == std::errc::result_out_of_range) {
        return kInfinity;
    }
    return value;
}

// "0x…", "0o…" or "0b…" with at least one digit of its base and nothing else; else nullopt.
std::optional<double> prefixed_integer(std::string_view text) {
    if (text.size() < 3 || text[0] != '0') {
        return std::nullopt;
    }
    int bits = 0;
    switch (text[1]) {
    case 'x':
    case 'X':
        bits = 4;
        break;
    case 'o':
    case 'O':
        bits = 3;
        break;
    case 'b':
    case 'B':
        bits = 1;
        break;
    default:
        return std::nullopt;
    }
    const std::string_view digits = text.substr(2);
    std::uint64_t small = 0;
    for (const char c : digits) {
        const int digit = digit_value(c);
        if (digit >= (1 << bits)) {
            return std::nullopt;
        }
        small = (small << bits) | static_cast<std::uint64_t>(digit);
    }
    if (bits == 4) {
        return hex_value(digits);
    }
    // Up to 53 bits the value is exact; beyond, the digits are rewritten in base 16 so that the
    // one correctly rounding reader does the rounding. Such cells are rare: the buffer is kept.
    if (digits.size() * static_cast<std::size_t>(bits) <= 53) {
        return static_cast<double>(small);
    }
    thread_local std::string hex;
    hex.clear();
    const std::size_t total = digits.size() * static_cast<std::size_t>(bits);
    unsigned pending = 0;
    int pending_bits = static_cast<int>((4 - total % 4) % 4);
    for (const char c : digits) {
        pending = (pending << bits) | static_cast<unsigned>(digit_value(c));
        pending_bits += bits;
        while (pending_bits >= 4) {
            pending_bits -= 4;
            hex.push_back("0123456789abcdef"[(pending >> pending_bits) & 0xF]);
        }
        pending &= (1u << pending_bits) - 1;
    }
    return hex_value(hex);
}

// A decimal number as a whole: [+-] (digits [. digits*] | . digits) [e [+-] digits], or
// [+-] Infinity; else nullopt.
std::optional<double> decimal_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::string_view unsigned_text = text.substr(i);
    if (unsigned_text == "Infinity") {
        return negative ? -kInfinity : kInfinity;
    }
    // Where the first non-zero digit stands against the decimal point, for telling an overflow
    // from an underflow when the value is out of range.
    std::int64_t magnitude = 0;
    bool significant = false;
    std::size_t integer_digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++integer_digits) {
        significant = significant || text[i] != '0';
        magnitude += significant ? 1 : 0;
    }
    std::size_t fraction_digits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i, ++fraction_digits) {
            if (!significant) {
                --magnitude;
                significant = text[i] != '0';
                magnitude += significant ? 1 : 0;
            }
        }
    }
    if (integer_digits == 0 && fraction_digits == 0) {
        return std::nullopt;
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative_exponent = text[i] == '-';
            ++i;
        }
        std::size_t exponent_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i, ++exponent_digits) {
            // Far beyond any double's range already: more digits change nothing.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000'000);
        }
        if (exponent_digits == 0) {
            return std::nullopt;
        }
        exponent = negative_exponent ? -exponent : exponent;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // from_chars takes a '-' but no '+'.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        value = magnitude + exponent > 0 ? kInfinity : 0.0;
        return negative ? -value : value;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<double> cell_number(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) {
        return 0.0;
    }
    if (const auto value = prefixed_integer(text)) {
        return value;
    }
    return decimal_number(text);
}

} // namespace tabvista
