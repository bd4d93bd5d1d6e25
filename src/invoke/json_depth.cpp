/*
 * Walks the bytes once with a depth counter and an in-string flag, so the check itself never
 * recurses, however deep the text nests.
 */
#include "invoke/json_depth.hpp"

namespace tabvista {

bool json_nests_deeper_than(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // The escaped character (a quote or a backslash among them) never ends the string.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            // Raised before it is compared: with a limit of 2, `[[1]]` passes and the third
            // bracket of `[[[` returns true.
            if (++depth > limit) {
                return true;
            }
            break;
        // The two kinds are not told apart, so `[}` is back at depth 0; only the depth matters
        // here.
        case ']':
        case '}':
            if (depth == 0) {
                return false;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

std::string too_deep_message() {
    return "the request nests arrays and objects deeper than " + std::to_string(kMaxRequestDepth) +
           " levels";
}

} // namespace tabvista
