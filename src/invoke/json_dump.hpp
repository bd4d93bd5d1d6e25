// JSON text of a value for a page or a script reading our answers and events. A string in it that
// is not valid UTF-8 (a file name, SQLite's message about a cell) has U+FFFD for each bad
// sequence: the library's default would throw, failing an answer over one byte of detail.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tabvista {

inline std::string dump_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace tabvista
