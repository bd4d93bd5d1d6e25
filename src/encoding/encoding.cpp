/*
 * Wraps the Rust decoder and encoder in C++ types and holds the names and byte-order marks of the
 * five encodings. A LineDecoder owns one Rust state from construction to destruction; decode() and
 * replacements() both go through it, so the count belongs to that decoder alone. encode() keeps
 * nothing between calls: it hands the rest of the input to the Rust side until all is read, and
 * unmappable characters come back through tell_observer.
 */
#include "encoding/encoding.hpp"

#include "encoding/rust_abi.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace tabvista::encoding {

using rust_abi::bytes_of;
using rust_abi::code;

std::string_view name(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return "UTF-8";
    case Encoding::Utf16Le:
        return "UTF-16LE";
    case Encoding::Utf16Be:
        return "UTF-16BE";
    case Encoding::ShiftJis:
        return "Shift_JIS";
    case Encoding::EucJp:
        return "EUC-JP";
    }
    // Reached only when the value is none of the enumerators, for instance after a cast from an
    // integer.
    return {};
}

// Compares against name() itself, so the two directions cannot disagree. The match is
// case-sensitive: "shift_jis" gives nullopt.
std::optional<Encoding> encoding_named(std::string_view text) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be,
                                    Encoding::ShiftJis, Encoding::EucJp}) {
        if (name(encoding) == text) {
            return encoding;
        }
    }
    return std::nullopt;
}

std::string_view byte_order_mark(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return "\xEF\xBB\xBF";
    case Encoding::Utf16Le:
        return "\xFF\xFE";
    case Encoding::Utf16Be:
        return "\xFE\xFF";
    default:
        return {};
    }
}

LineDecoder::LineDecoder(Encoding encoding) : state_(tv_enc_line_decoder_new(code(encoding))) {
    // A constructor that throws never runs the destructor, so a null state is not passed to the
    // free function.
    if (state_ == nullptr) {
        throw std::invalid_argument("LineDecoder: unknown encoding");
    }
}

LineDecoder::~LineDecoder() {
    tv_enc_line_decoder_free(state_);
}

std::string_view LineDecoder::decode(std::string_view bytes) {
    std::size_t length = 0;
    const unsigned char* text =
        tv_enc_line_decoder_decode(state_, bytes_of(bytes), bytes.size(), &length);
    if (text == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(text), length};
}

std::uint64_t LineDecoder::replacements() const {
    return tv_enc_line_decoder_replacements(state_);
}

namespace {

// A C function pointer carries no object, so the observer travels as the void* context. The cast
// must name exactly the type encode() passed in, UnmappableObserver.
void tell_observer(void* observer, std::uint32_t code_point) {
    static_cast<UnmappableObserver*>(observer)->unmappable(static_cast<char32_t>(code_point));
}

} // namespace

void encode(Encoding target, std::string_view utf8, std::string& out,
            UnmappableObserver* observer) {
    if (target != Encoding::ShiftJis && target != Encoding::EucJp) {
        throw std::invalid_argument("encode: the target must be Shift_JIS or EUC-JP");
    }
    const std::uint32_t target_code = code(target);
    const unsigned char* src = bytes_of(utf8);
    std::size_t rest = utf8.size();
    // Room for the whole input when every character is mappable; the output is written in place
    // at the end of `out`, so a reused `out` costs no allocation.
    std::size_t room = tv_enc_encode_bound(target_code, rest);
    while (rest > 0) {
        // Taken anew each round: `out` has grown by what the last round wrote, and resize may have
        // moved its buffer.
        const std::size_t base = out.size();
        out.resize(base + room);
        std::size_t read = 0;
        const std::size_t written = tv_enc_encode(
            target_code, src, rest, reinterpret_cast<unsigned char*>(out.data()) + base, room,
            &read, observer != nullptr ? &tell_observer : nullptr, observer);
        // Drops the unused room, so that the next round's bytes follow directly on these.
        out.resize(base + written);
        src += read;
        rest -= read;
        // References for unmappable characters are longer than the characters: double the room
        // each round so that text full of them still takes few rounds.
        room = std::max(tv_enc_encode_bound(target_code, rest), 2 * room);
    }
}

} // namespace tabvista::encoding
