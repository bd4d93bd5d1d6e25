/*
 * Turns posted text into a name and an arguments object, or into the error string of the first
 * check that fails; parse errors are caught and returned the same way.
 */
#include "shell/bridge_message.hpp"

#include "invoke/json_depth.hpp"

namespace tabvista::shell {

std::variant<BridgeMessage, std::string> read_bridge_message(std::string_view text) {
    // Measured on the raw text, so an overly nested message is refused before the parser builds a
    // tree from it.
    if (json_nests_deeper_than(text, kMaxRequestDepth)) {
        return too_deep_message();
    }
    nlohmann::json message;
    try {
        message = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return std::string("bridge message is not JSON: ") + error.what();
    }
    if (!message.is_object()) {
        return std::string("bridge message must be a JSON object");
    }
    const auto name = message.find("name");
    if (name == message.end() || !name->is_string()) {
        return std::string("bridge message needs a string \"name\"");
    }
    const auto args = message.find("args");
    // Absent and null args both become {}, which keeps args an object for callers; an array or a
    // string is refused below.
    if (args == message.end() || args->is_null()) {
        return BridgeMessage{name->get<std::string>(), nlohmann::json::object()};
    }
    if (!args->is_object()) {
        return std::string("bridge message \"args\" must be a JSON object");
    }
    return BridgeMessage{name->get<std::string>(), std::move(*args)};
}

} // namespace tabvista::shell
