// The blank-sheet worker: a new sheet table of `columns` data columns and `rows` rows of empty
// cells, in the sheet layout, announced with "emit-open" once complete.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace tabvista {

// Runs on the worker's own thread. Each step takes the lock on its own: the table with its
// indexes, each data column's three columns, the rows. Its companions hold no value, so none of
// them is ever indexed (companion_index.hpp). A failure ends
// the worker, keeps what was done and is reported as "emit-error" {kind "create", table, file "",
// message, reason}. `claim` is released just before either event. A sheet closed meanwhile
// (DbManager::cancel_filling) stops before its next step, is dropped and ends with
// "emit-cancelled" alone.
void create_blank_sheet(DbManager db, const std::string& table, std::uint32_t columns,
                        std::uint32_t rows, const std::shared_ptr<EventSink>& events,
                        FillingClaim claim = {});

// INSERT INTO "T" (ordinal, "col_1", …) VALUES (1.000000, '', …), … for rows first … last.
std::string blank_rows_statement(const std::string& table, std::uint32_t columns,
                                 std::uint64_t first, std::uint64_t last);
// Length in bytes of blank_rows_statement(table, columns, 1, rows), without building it.
std::uint64_t blank_rows_statement_length(const std::string& table, std::uint32_t columns,
                                          std::uint64_t rows);

} // namespace tabvista
