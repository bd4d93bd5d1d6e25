// The encoding choice, the decoders, the encoders and lower-casing on arbitrary bytes: any head
// must get an encoding, every encoding's decoder must give valid UTF-8 for any line, and that
// text must lower-case to valid UTF-8 and encode to Shift_JIS and EUC-JP without fault.
#include "encoding/detection.hpp"
#include "encoding/encoding.hpp"
#include "encoding/lowercase.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using tabvista::encoding::Encoding;

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tabvista::encoding::detect_file_encoding(bytes, true);
    tabvista::encoding::detect_file_encoding(bytes, false);
    // Raw bytes are refused unless they are UTF-8, and what is taken lower-cases to UTF-8.
    try {
        if (!valid_utf8(tabvista::encoding::to_lowercase(bytes)))
            std::abort();
    } catch (const std::invalid_argument&) {
    }
    for (Encoding encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be,
                              Encoding::ShiftJis, Encoding::EucJp}) {
        tabvista::encoding::LineDecoder decoder(encoding);
        const std::string text(decoder.decode(bytes));
        if (!valid_utf8(text))
            std::abort();
        // The search lower-cases decoded cells: that must take any of them and stay UTF-8.
        if (!valid_utf8(tabvista::encoding::to_lowercase(text)))
            std::abort();
        for (Encoding target : {Encoding::ShiftJis, Encoding::EucJp}) {
            std::string out;
            tabvista::encoding::encode(target, text, out);
        }
    }
    return 0;
}
