// Requests as JSON text, read the same way wherever they arrive: a line of tabvista-headless
// (and of the benchmarks' driver), {"id": <any JSON>, "cmd": "<command>", "args": {…}}, or a
// message a page posts to the shell, {"name": "<command or service>", "args": {…}}. Before the
// text is parsed its nesting is bounded (json_depth.hpp); then it must be an object with a string
// name and arguments that are an object (absent or null: none). The lines written back, answers
// and events, are formed here too.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

namespace tabvista {

struct Request {
    nlohmann::json id; // null when the text has none
    std::string name;
    nlohmann::json args; // always an object
};

// Where the text keeps the request's name, and the words its refusals are given in.
struct RequestForm {
    const char* name_key;
    const char* not_json; // followed by the parser's message
    const char* not_object;
    const char* no_name;
    const char* bad_args;
};

inline constexpr RequestForm kRequestLine{
    "cmd", "not a JSON line: ", "a request must be a JSON object",
    "a request needs a string \"cmd\"", "\"args\" must be a JSON object"};
inline constexpr RequestForm kBridgeMessage{
    "name", "bridge message is not JSON: ", "bridge message must be a JSON object",
    "bridge message needs a string \"name\"", "bridge message \"args\" must be a JSON object"};

// The request, or the error to answer a text that is not one with.
std::variant<Request, std::string> read_request(std::string_view text, const RequestForm& form);

// {"id": …, "ok": <result>}, the result being JSON text already.
std::string ok_line(const nlohmann::json& id, std::string_view result);
// {"id": …, "err": "<message>"}; a message that is not UTF-8 has U+FFFD for its bad bytes.
std::string error_line(const nlohmann::json& id, std::string_view message);
// {"event": "<name>", "payload": <payload>}
std::string event_line(std::string_view name, const nlohmann::json& payload);

} // namespace tabvista
