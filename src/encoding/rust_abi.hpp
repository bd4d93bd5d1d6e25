// The C ABI of the Rust library in src/encoding/rust (src/lib.rs: decoding, encoding and the
// detection's counting; src/lowercase.rs: lower-casing), declared once for every C++ file that
// calls it. Rust's #[no_mangle] functions carry no header of their own, so a signature changed
// there must be changed here. Encodings cross as the values of encoding::Encoding, numbered as
// lib.rs numbers them (TV_UTF8 … TV_EUC_JP); text crosses as a pointer to bytes and a length.
#pragma once

#include "encoding/encoding.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" {
// Decoding: a decoder per thread, reused for every line of a file.
TvEncLineDecoder* tv_enc_line_decoder_new(std::uint32_t encoding);
void tv_enc_line_decoder_free(TvEncLineDecoder* decoder);
const unsigned char* tv_enc_line_decoder_decode(TvEncLineDecoder* decoder, const unsigned char* ptr,
                                                std::size_t len, std::size_t* out_len);
std::uint64_t tv_enc_line_decoder_replacements(const TvEncLineDecoder* decoder);

// Encoding UTF-8 to Shift_JIS or EUC-JP, characters the target lacks as &#NNNN;.
std::size_t tv_enc_encode_bound(std::uint32_t target, std::size_t len);
std::size_t tv_enc_encode(std::uint32_t target, const unsigned char* src, std::size_t src_len,
                          unsigned char* dst, std::size_t dst_len, std::size_t* read,
                          void (*on_unmappable)(void* context, std::uint32_t code_point),
                          void* context);

// The detection's counting.
bool tv_enc_utf8_sample_is_valid(const unsigned char* ptr, std::size_t len, bool truncated);
std::size_t tv_enc_replacement_count(std::uint32_t encoding, const unsigned char* ptr,
                                     std::size_t len);
std::int64_t tv_enc_japanese_score(std::uint32_t encoding, const unsigned char* ptr,
                                   std::size_t len);

// Lower-casing as JavaScript's toLowerCase does.
std::size_t tv_text_to_lowercase(const unsigned char* src, std::size_t len, unsigned char* dst,
                                 std::size_t dst_len);
}

namespace tabvista::encoding::rust_abi {

static_assert(static_cast<std::uint32_t>(Encoding::Utf8) == 0 &&
                  static_cast<std::uint32_t>(Encoding::Utf16Le) == 1 &&
                  static_cast<std::uint32_t>(Encoding::Utf16Be) == 2 &&
                  static_cast<std::uint32_t>(Encoding::ShiftJis) == 3 &&
                  static_cast<std::uint32_t>(Encoding::EucJp) == 4,
              "the encodings are numbered as src/encoding/rust/src/lib.rs numbers them");

inline std::uint32_t code(Encoding encoding) {
    return static_cast<std::uint32_t>(encoding);
}

inline const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace tabvista::encoding::rust_abi
