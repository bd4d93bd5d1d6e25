// The text a page posts to the shell: {"name": "<command or service>", "args": {…}}. Both the
// command bridge and the shell services read it the same way on every platform, with the reader
// tabvista-headless reads its lines with.
#pragma once

#include "invoke/request_line.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace tabvista::shell {

using BridgeMessage = Request;

// A message that cannot be read yields the error string to answer with.
inline std::variant<BridgeMessage, std::string> read_bridge_message(std::string_view text) {
    return read_request(text, kBridgeMessage);
}

} // namespace tabvista::shell
