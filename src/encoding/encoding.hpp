#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The Rust side's per-thread decoder state (src/encoding/rust).
struct TvEncLineDecoder;

namespace tabvista::encoding {

enum class Encoding { Utf8, Utf16Le, Utf16Be, ShiftJis, EucJp };
// The encoding's standard name: "UTF-8", "UTF-16LE", "UTF-16BE", "Shift_JIS", "EUC-JP".
std::string_view name(Encoding encoding);
// The encoding of that standard name, exactly as name() writes it.
std::optional<Encoding> encoding_named(std::string_view name);
// The encoding's byte-order mark: UTF-8's three bytes, UTF-16's two, or nothing.
std::string_view byte_order_mark(Encoding encoding);

// Decodes the lines of one file to UTF-8. Reuses its buffers: one per import thread. Every line
// is read in the given encoding from its first byte, with no byte-order-mark sniffing (WHATWG
// "decode without BOM"): the caller drops the file's own mark from the first line (bom_length
// above), and a later line that starts with bytes that look like a mark is ordinary text.
class LineDecoder {
public:
    explicit LineDecoder(Encoding encoding);
    ~LineDecoder();
    LineDecoder(const LineDecoder&) = delete;
    LineDecoder& operator=(const LineDecoder&) = delete;
    // The line's text as UTF-8; valid until the next call. A valid line of a UTF-8 file is
    // returned as `bytes` itself, so the result must not outlive them either.
    std::string_view decode(std::string_view bytes);
    // U+FFFD written for malformed bytes so far; a U+FFFD the text itself holds is not counted.
    std::uint64_t replacements() const;

private:
    TvEncLineDecoder* state_;
};

// Told of every character an encode writes as a numeric character reference: the reference
// cannot be told from the same text typed by a user once it is written.
class UnmappableObserver {
public:
    virtual void unmappable(char32_t code_point) = 0;

protected:
    ~UnmappableObserver() = default;
};

// Appends `utf8` (valid UTF-8) encoded as Shift_JIS or EUC-JP to `out`; characters the target
// cannot represent are written as decimal numeric character references (&#NNNN;), exactly as the
// WHATWG encoders used by browsers for form submission do, and each is told to `observer` when
// there is one. `target` must be ShiftJis or EucJp (std::invalid_argument otherwise).
void encode(Encoding target, std::string_view utf8, std::string& out,
            UnmappableObserver* observer = nullptr);

} // namespace tabvista::encoding
