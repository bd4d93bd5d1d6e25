// UTF-16 bytes of UTF-8 text, written by hand as test input: the encoding library has no UTF-16
// encoder.
#pragma once

#include <string>

namespace tabvista::testing {

// Little- or big-endian, with or without the byte-order mark.
inline std::string utf16(const std::string& utf8, bool little, bool bom) {
    std::u32string code_points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < n; ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        code_points.push_back(cp);
        i += n;
    }
    std::string out;
    const auto unit = [&](char16_t u) {
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out.push_back(little ? lo : hi);
        out.push_back(little ? hi : lo);
    };
    if (bom) {
        unit(0xFEFF);
    }
    for (const char32_t cp : code_points) {
        if (cp >= 0x10000) {
            unit(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            unit(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(cp));
        }
    }
    return out;
}

} // namespace tabvista::testing
