#include "encoding/detection.hpp"

#include "encoding/rust_abi.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tabvista::encoding {

namespace {

// How much of the deciding line tells UTF-8 from the Japanese legacy encodings.
constexpr std::size_t kLineSample = 2048;
// How much is counted again when the line leaves Shift_JIS and EUC-JP tied.
constexpr std::size_t kTieSample = std::size_t{64} << 10;
// How much of the start is looked at for the NUL bytes of UTF-16.
constexpr std::size_t kUtf16Sample = 4096;

using rust_abi::bytes_of;
using rust_abi::code;

// Text in a byte encoding holds no NUL, while every ASCII character of UTF-16 text has a NUL in
// its high byte. Japanese UTF-16 text still has its commas and line breaks, so a twentieth of the
// units is enough; the other half of the units must be nearly free of NULs (U+3000 and a few
// kanji have a NUL low byte).
std::optional<Encoding> utf16_by_nul_bytes(std::string_view head) {
    const std::size_t length = std::min(head.size(), kUtf16Sample) & ~std::size_t{1};
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (head[i] == '\0') {
            ++(i % 2 == 0 ? even : odd);
        }
    }
    const std::size_t units = length / 2;
    const auto marks = [&](std::size_t nuls, std::size_t others) {
        return nuls >= 2 && nuls * 20 >= units && others * 4 < nuls;
    };
    if (marks(odd, even)) {
        return Encoding::Utf16Le;
    }
    if (marks(even, odd)) {
        return Encoding::Utf16Be;
    }
    return std::nullopt;
}

// The legacy encoding that gives fewer U+FFFD, when one does. Neither decoder ever produces
// U+FFFD for well-formed input, so fewer replacements means a better fit.
std::optional<Encoding> fewer_replacements(std::string_view sample) {
    const std::size_t euc_jp =
        tv_enc_replacement_count(code(Encoding::EucJp), bytes_of(sample), sample.size());
    const std::size_t shift_jis =
        tv_enc_replacement_count(code(Encoding::ShiftJis), bytes_of(sample), sample.size());
    if (euc_jp == shift_jis) {
        return std::nullopt;
    }
    return euc_jp < shift_jis ? Encoding::EucJp : Encoding::ShiftJis;
}

std::optional<Encoding> more_japanese(std::string_view sample) {
    const std::int64_t euc_jp =
        tv_enc_japanese_score(code(Encoding::EucJp), bytes_of(sample), sample.size());
    const std::int64_t shift_jis =
        tv_enc_japanese_score(code(Encoding::ShiftJis), bytes_of(sample), sample.size());
    if (euc_jp == shift_jis) {
        return std::nullopt;
    }
    return euc_jp > shift_jis ? Encoding::EucJp : Encoding::ShiftJis;
}

std::size_t first_high_byte(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) {
            return i;
        }
    }
    return std::string_view::npos;
}

// The lines from `text` on up to kTieSample bytes, whole so that no character is cut: up to the
// last terminator when the text goes on beyond them (`cut`), or all of it when no line ends.
std::string_view tie_sample(std::string_view text, bool cut) {
    if (text.size() > kTieSample) {
        text = text.substr(0, kTieSample);
        cut = true;
    }
    if (cut) {
        const std::size_t last_end = text.find_last_of("\r\n");
        if (last_end != std::string_view::npos) {
            text = text.substr(0, last_end);
        }
    }
    return text;
}

} // namespace

FileEncoding detect_file_encoding(std::string_view head, bool whole_file) {
    if (head.starts_with("\xFF\xFE")) {
        return {Encoding::Utf16Le, 2};
    }
    if (head.starts_with("\xFE\xFF")) {
        return {Encoding::Utf16Be, 2};
    }
    // An LF as the very first byte ends no line, so the first line, and its mark, come after it.
    const std::size_t first = head.starts_with('\n') ? 1 : 0;
    if (head.substr(first).starts_with("\xEF\xBB\xBF")) {
        return {Encoding::Utf8, 3};
    }
    if (const std::optional<Encoding> utf16 = utf16_by_nul_bytes(head)) {
        return {*utf16, 0};
    }

    // The deciding line: the first, or when that is plain ASCII (an English header, say), the
    // first that holds a byte ≥ 0x80. A head without any is UTF-8, as ASCII is.
    const std::size_t high = first_high_byte(head, first);
    if (high == std::string_view::npos) {
        return {Encoding::Utf8, 0};
    }
    const std::size_t before = head.substr(first, high - first).find_last_of("\r\n");
    const std::size_t start = before == std::string_view::npos ? first : first + before + 1;
    const std::size_t terminator = head.find_first_of("\r\n", high);
    const std::size_t end = terminator == std::string_view::npos ? head.size() : terminator;
    const bool line_cut = terminator == std::string_view::npos && !whole_file;

    // Within a long line the sample starts at its first byte ≥ 0x80, so that an ASCII prefix
    // cannot fill it.
    const std::size_t sample_start = high - start < kLineSample ? start : high;
    const std::string_view sample =
        head.substr(sample_start, std::min(kLineSample, end - sample_start));
    const bool sample_cut = end - sample_start > kLineSample || line_cut;
    if (tv_enc_utf8_sample_is_valid(bytes_of(sample), sample.size(), sample_cut)) {
        return {Encoding::Utf8, 0};
    }
    if (const std::optional<Encoding> clear = fewer_replacements(sample)) {
        return {*clear, 0};
    }
    // The head's last line may be cut inside a character.
    const std::string_view wider = tie_sample(head.substr(start), !whole_file);
    if (const std::optional<Encoding> clear = fewer_replacements(wider)) {
        return {*clear, 0};
    }
    if (const std::optional<Encoding> likelier = more_japanese(wider)) {
        return {*likelier, 0};
    }
    // Nothing tells them apart: Shift_JIS, the more common of the two.
    return {Encoding::ShiftJis, 0};
}

} // namespace tabvista::encoding
