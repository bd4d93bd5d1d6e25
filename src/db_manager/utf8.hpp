// Reading and writing UTF-8 one character at a time: the one reader every check of stored or
// incoming text goes through, so that all of them agree on what is well formed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace tabvista::utf8 {

struct Sequence {
    char32_t code;
    // The sequence's length, or 0 when it is malformed.
    std::size_t length;
    // How far to step on: the length, or for a malformed sequence the length of its maximal
    // malformed prefix (at least 1), which is what one U+FFFD replaces.
    std::size_t skip;
};

// Reads the sequence at text[at] (at < text.size()). Overlong forms, surrogates and code points
// above U+10FFFF are malformed: they are not characters, and accepting them would let two byte
// strings stand for one text.
inline Sequence read(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) -> unsigned {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0x100;
    };
    const unsigned lead = byte(at);
    if (lead < 0x80) {
        return {lead, 1, 1};
    }
    std::size_t length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
        code = lead & 0x07;
    } else {
        return {0, 0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned b = byte(at + i);
        if (b < low || b > high) {
            return {0, 0, i};
        }
        code = (code << 6) | (b & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {code, length, length};
}

// The code point at text[at] and the length of its sequence; a length of 0 for a malformed
// sequence (the caller decides how to step over it).
inline std::pair<char32_t, std::size_t> decode(std::string_view text, std::size_t at) {
    const Sequence sequence = read(text, at);
    return {sequence.code, sequence.length};
}

// Appends the UTF-8 sequence of `code` (a Unicode scalar value) to `out`.
inline void append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace tabvista::utf8
