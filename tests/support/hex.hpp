// Bytes written as hex pairs, for tests of encodings where the bytes are the point.
#pragma once

#include <sstream>
#include <string>
#include <string_view>

namespace tabvista::testing {

// Bytes from hex pairs separated by spaces: "82 A0" -> "\x82\xA0".
inline std::string hex(std::string_view pairs) {
    std::string out;
    std::istringstream in{std::string(pairs)};
    std::string pair;
    while (in >> pair) {
        out.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
    return out;
}

// The other way round, for failure messages.
inline std::string hex_of(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(digits[byte >> 4]);
        out.push_back(digits[byte & 0xF]);
    }
    return out;
}

} // namespace tabvista::testing
