/*
 * Turns a request text into a Request or an error string, and composes the JSON lines written
 * back. read_request returns at the first check that fails, in the order nesting, syntax,
 * top-level object, name, args, and moves nothing out of the parsed document until all have
 * passed. The line builders do not depend on it; they share dump_json.
 */
#include "invoke/request_line.hpp"

#include "invoke/json_depth.hpp"
#include "invoke/json_dump.hpp"
#include "invoke/json_text.hpp"

namespace tabvista {

std::variant<Request, std::string> read_request(std::string_view text, const RequestForm& form) {
    if (json_nests_deeper_than(text, kMaxRequestDepth)) {
        return too_deep_message();
    }
    nlohmann::json request;
    try {
        request = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // Parse errors, and numbers too large for any JSON number type (1e400).
        return form.not_json + std::string(error.what());
    }
    if (!request.is_object()) {
        return std::string(form.not_object);
    }
    const auto name = request.find(form.name_key);
    if (name == request.end() || !name->is_string()) {
        return std::string(form.no_name);
    }
    const auto args = request.find("args");
    if (args != request.end() && !args->is_object() && !args->is_null()) {
        return std::string(form.bad_args);
    }
    Request read;
    // Moving the id out leaves its key in place, so the `name` and `args` iterators found earlier
    // stay valid.
    if (const auto id = request.find("id"); id != request.end()) {
        read.id = std::move(*id);
    }
    read.name = std::move(name->get_ref<std::string&>());
    read.args =
        args != request.end() && args->is_object() ? std::move(*args) : nlohmann::json::object();
    return read;
}

std::string ok_line(const nlohmann::json& id, std::string_view result) {
    std::string line = "{\"id\":" + dump_json(id) + ",\"ok\":";
    line += result;
    return line + "}";
}

std::string error_line(const nlohmann::json& id, std::string_view message) {
    std::string line = "{\"id\":" + dump_json(id) + ",\"err\":";
    json_text::append_string(line, json_text::to_valid_utf8(message));
    return line + "}";
}

std::string event_line(std::string_view name, const nlohmann::json& payload) {
    // Each inner brace pair starts with a string, so nlohmann::json builds an object here, not an
    // array of arrays.
    return dump_json({{"event", name}, {"payload", payload}});
}

} // namespace tabvista
