#include "encoding/encoding.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

// The C ABI of src/encoding/rust/src/lib.rs. Encodings cross it as the enum's values.
extern "C" {
bool tv_enc_utf8_sample_is_valid(const unsigned char* ptr, std::size_t len, bool truncated);
std::size_t tv_enc_replacement_count(std::uint32_t encoding, const unsigned char* ptr,
                                     std::size_t len);
TvEncLineDecoder* tv_enc_line_decoder_new(std::uint32_t encoding);
void tv_enc_line_decoder_free(TvEncLineDecoder* decoder);
const unsigned char* tv_enc_line_decoder_decode(TvEncLineDecoder* decoder, const unsigned char* ptr,
                                                std::size_t len, std::size_t* out_len);
std::size_t tv_enc_encode_bound(std::uint32_t target, std::size_t len);
std::size_t tv_enc_encode(std::uint32_t target, const unsigned char* src, std::size_t src_len,
                          unsigned char* dst, std::size_t dst_len, std::size_t* read);
}

namespace tabvista::encoding {

namespace {

// How much of the first line is looked at to tell UTF-8 from the Japanese legacy encodings.
constexpr std::size_t sample_limit = 2048;

std::uint32_t code(Encoding encoding) {
    return static_cast<std::uint32_t>(encoding);
}

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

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
    return {};
}

FileEncoding choose_file_encoding(std::string_view first_line) {
    if (first_line.starts_with("\xFF\xFE")) {
        return {Encoding::Utf16Le, 2};
    }
    if (first_line.starts_with("\xFE\xFF")) {
        return {Encoding::Utf16Be, 2};
    }
    if (first_line.starts_with("\xEF\xBB\xBF")) {
        return {Encoding::Utf8, 3};
    }
    const std::string_view sample = first_line.substr(0, sample_limit);
    // A sample cut out of a longer line may end in the middle of a character.
    const bool truncated = first_line.size() > sample_limit;
    if (tv_enc_utf8_sample_is_valid(bytes_of(sample), sample.size(), truncated)) {
        return {Encoding::Utf8, 0};
    }
    // Neither legacy decoder ever produces U+FFFD for well-formed input, so fewer replacements
    // means a better fit. Ties go to Shift_JIS, the more common of the two.
    const std::size_t euc_jp =
        tv_enc_replacement_count(code(Encoding::EucJp), bytes_of(sample), sample.size());
    const std::size_t shift_jis =
        tv_enc_replacement_count(code(Encoding::ShiftJis), bytes_of(sample), sample.size());
    return {euc_jp < shift_jis ? Encoding::EucJp : Encoding::ShiftJis, 0};
}

LineDecoder::LineDecoder(Encoding encoding) : state_(tv_enc_line_decoder_new(code(encoding))) {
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

void encode(Encoding target, std::string_view utf8, std::string& out) {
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
        const std::size_t base = out.size();
        out.resize(base + room);
        std::size_t read = 0;
        const std::size_t written =
            tv_enc_encode(target_code, src, rest,
                          reinterpret_cast<unsigned char*>(out.data()) + base, room, &read);
        out.resize(base + written);
        src += read;
        rest -= read;
        // References for unmappable characters are longer than the characters: double the room
        // each round so that text full of them still takes few rounds.
        room = std::max(tv_enc_encode_bound(target_code, rest), 2 * room);
    }
}

} // namespace tabvista::encoding
