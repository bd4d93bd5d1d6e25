// The number a selected cell stands for in the status bar's sum, read exactly as the page reads
// it (ui/src/lib/selection-summary.ts), so that a sum worked out here for rows the page does not
// hold agrees with the one the page works out for the rows it holds.
#pragma once

#include <optional>
#include <string_view>

namespace tabvista {

// An empty text, or one of white space only, is 0. Otherwise the text without leading and
// trailing white space (JavaScript's: ASCII blanks and line breaks, no-break space, the Unicode
// space separators, U+2028, U+2029 and U+FEFF) must be, as a whole, a decimal number (optional
// sign, digits with an optional fraction, optional exponent; or Infinity with an optional sign)
// or an unsigned 0x / 0o / 0b integer in either letter case. Anything else is no number.
// Decimal values are rounded correctly, as JavaScript's Number() does.
std::optional<double> cell_number(std::string_view text);

} // namespace tabvista
