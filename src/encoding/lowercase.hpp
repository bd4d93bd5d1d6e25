// Lower-casing exactly as the page's JavaScript does it (String.prototype.toLowerCase: Unicode
// default case conversion, final sigma and 'İ' → "i̇" included), so that the backend's search of a
// sheet and the page's search of the rows it edits agree on every cell.
#pragma once

#include <string>
#include <string_view>

namespace tabvista::encoding {

// Writes the lower-cased form of `utf8` into `out`, replacing its content and reusing its
// capacity (one buffer serves every cell of a search). Throws std::invalid_argument for text
// that is not UTF-8.
void to_lowercase(std::string_view utf8, std::string& out);
std::string to_lowercase(std::string_view utf8);

} // namespace tabvista::encoding
