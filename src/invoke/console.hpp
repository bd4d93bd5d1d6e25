// invoke_query_console: one SQL statement typed by the user, its rows returned as text.
#pragma once

#include "db_manager/db_manager.hpp"

#include <string>

namespace tabvista {

// The result rows as a JSON list of lists of strings. With `header`, the list starts with the
// statement's column names (nothing is added for a statement without result columns).
std::string run_console_query(const DbManager& db, const std::string& query, bool header);

// Shortest text that reads back as the same double, in plain positional notation, without a
// fractional part for whole numbers: 3.0 → "3", 1e21 → "1000000000000000000000".
std::string real_to_text(double value);

} // namespace tabvista
