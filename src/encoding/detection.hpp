// Choosing a file's encoding from its first bytes, once per import, before any line is decoded.
//
// Phases, each only when the one before leaves the answer open:
//   byte-order mark → UTF-16 by its NUL bytes → the deciding line (the first one, or the first
//   holding a byte ≥ 0x80 when it is plain ASCII) read as UTF-8 → fewer U+FFFD as Shift_JIS or
//   EUC-JP over that line → the same over the lines up to 64 KiB → which reading looks more like
//   Japanese text → Shift_JIS.
// Bytes that fit none of the encodings (Latin-1, say) still get one, the way they fit least
// badly; the import reports which, so that the user can see why the text looks wrong.
#pragma once

#include "encoding/encoding.hpp"

#include <cstddef>
#include <string_view>

namespace tabvista::encoding {

struct FileEncoding {
    Encoding encoding;
    std::size_t bom_length; // leading bytes of the first line to drop: 0, 2 or 3
};

// The most of a file's start that the choice looks at.
constexpr std::size_t kDetectionHeadBytes = std::size_t{1} << 20;

// Chooses the encoding of a file from `head`, its first bytes: kDetectionHeadBytes of them, or
// fewer when the file is shorter (`whole_file`; a line running to the end of a head that is not
// the whole file may be cut anywhere, even inside a character).
FileEncoding detect_file_encoding(std::string_view head, bool whole_file);

} // namespace tabvista::encoding
