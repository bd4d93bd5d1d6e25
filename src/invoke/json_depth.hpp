// The nesting bound for request texts. Copying, comparing and printing a JSON value recurse once
// per level of arrays and objects, so a request line nested 100,000 levels deep would overflow the
// stack of whichever thread touches it. Such a text is refused before it is parsed: no request of
// ours nests more than a handful of levels.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tabvista {

inline constexpr std::size_t kMaxRequestDepth = 512;

// True when arrays and objects in the JSON text nest deeper than `limit` levels: `[]` and `{}`
// are one level, `{"a":[1]}` is two. Brackets inside strings do not count. The scan stops at the
// first bracket past the limit, and at a closing bracket that nothing opened: a parser fails
// there anyway, before it has built anything deeper than what the scan has seen.
bool json_nests_deeper_than(std::string_view text, std::size_t limit);

// The error a front end answers a request text with when it nests deeper than kMaxRequestDepth.
std::string too_deep_message();

} // namespace tabvista
