#include "encoding/lowercase.hpp"

#include "encoding/rust_abi.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace tabvista::encoding {

namespace {

constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Lower-cases ASCII letters into `out` and returns true, or returns false at the first byte
// that is not ASCII (`out` is then unspecified). Most cells are ASCII and a search lower-cases
// every cell of the page, so eight bytes are done at a time: for bytes below 0x80, adding
// 0x80 - 'A' sets a byte's high bit from 'A' on and adding 0x7F - 'Z' past 'Z', with no carry
// into the next byte; the letters' high bits, moved to 0x20, make them lower case.
bool ascii_to_lowercase(std::string_view text, std::string& out) {
    out.resize(text.size());
    const char* src = text.data();
    char* dst = out.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; size - i >= sizeof(std::uint64_t); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, src + i, sizeof word);
        if ((word & kHighBits) != 0) {
            return false;
        }
        const std::uint64_t from_a = word + (0x80 - 'A') * kEachByte;
        const std::uint64_t past_z = word + (0x7F - 'Z') * kEachByte;
        word |= (from_a & ~past_z & kHighBits) >> 2;
        std::memcpy(dst + i, &word, sizeof word);
    }
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned char>(src[i]);
        if (c >= 0x80) {
            return false;
        }
        dst[i] = static_cast<char>(static_cast<unsigned char>(c - 'A') < 26 ? c + ('a' - 'A') : c);
    }
    return true;
}

} // namespace

void to_lowercase(std::string_view utf8, std::string& out) {
    if (ascii_to_lowercase(utf8, out)) {
        return;
    }
    const auto* src = reinterpret_cast<const unsigned char*>(utf8.data());
    // Lower-casing grows a character by half at most ('İ', 2 bytes, becomes 3); the Rust side
    // says how much it needs should that ever not hold.
    out.resize(utf8.size() + utf8.size() / 2 + 4);
    std::size_t length = tv_text_to_lowercase(
        src, utf8.size(), reinterpret_cast<unsigned char*>(out.data()), out.size());
    if (length == std::numeric_limits<std::size_t>::max()) {
        throw std::invalid_argument("text that is not valid UTF-8 cannot be lower-cased");
    }
    if (length > out.size()) {
        out.resize(length);
        length = tv_text_to_lowercase(src, utf8.size(),
                                      reinterpret_cast<unsigned char*>(out.data()), out.size());
    }
    out.resize(length);
}

std::string to_lowercase(std::string_view utf8) {
    std::string out;
    to_lowercase(utf8, out);
    return out;
}

} // namespace tabvista::encoding
