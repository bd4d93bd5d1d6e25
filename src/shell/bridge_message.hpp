// The text a page posts to the shell: {"name": "<command or service>", "args": {…}}. Both the
// command bridge and the shell services read it the same way on every platform.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace tabvista::shell {

struct BridgeMessage {
    std::string name;
    nlohmann::json args; // always an object
};

// A message that cannot be read yields the error string to answer with.
std::variant<BridgeMessage, std::string> read_bridge_message(std::string_view text);

} // namespace tabvista::shell
