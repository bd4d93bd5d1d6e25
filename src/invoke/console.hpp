// invoke_query_console: one SQL statement typed by the user, its rows returned as text.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/console_results.hpp"
#include "invoke/workers.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tabvista {

// The result rows as a JSON list of lists of strings. With `header`, the list starts with the
// statement's column names (nothing is added for a statement without result columns). With
// `limit`, at most that many result rows follow; a statement that may change the database still
// runs to its end, only its rows past the limit are not kept. DbManager::interrupt_console stops
// the statement, which then fails with SQLite's "interrupted". A statement that only reads lets
// other commands use the connection between its rows; rows they change meanwhile may or may not
// be seen by it, as SQLite gives a pending statement no snapshot of its own.
std::string run_console_query(const DbManager& db, const std::string& query, bool header,
                              std::optional<std::uint64_t> limit = std::nullopt);

// invoke_console_run: runs `query` on a worker of `workers`, which keeps every row it gives in
// `results` as text; answers `{result, columns, rows, done}` (the result's number, its column
// names, the rows stored so far, whether the statement has ended) once the first rows are stored
// or the statement has ended, whichever comes first. The statement then goes on alone: a reading
// one lets other commands use the connection between its rows, as run_console_query does, and
// one that writes keeps it to its end. A failure before the answer is thrown (SQLite's message,
// "interrupted" when stopped) and leaves no result; a later one is kept in the result for
// ConsoleResults::rows_json to tell.
std::string start_console_result(const DbManager& db,
                                 const std::shared_ptr<ConsoleResults>& results, Workers& workers,
                                 const std::string& query);

// Shortest text that reads back as the same double, in plain positional notation, without a
// fractional part for whole numbers: 3.0 → "3", 1e21 → "1000000000000000000000".
std::string real_to_text(double value);

} // namespace tabvista
