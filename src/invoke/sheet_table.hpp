// The two ends of filling a new sheet table, shared by the import and the blank-sheet worker:
// creating the table, and indexing its companion columns once every row is in.
#pragma once

#include "db_manager/db_manager.hpp"

#include <string>
#include <vector>

namespace tabvista {

// Under one hold of the lock: the connection configuration batch, then the table with its
// system columns and their three indexes.
void start_sheet_table(const DbManager& db, const std::string& table);

// One index per companion column in `columns`, in order, each under its own hold of the lock so
// that the window can page through the sheet in between.
void build_companion_indexes(const DbManager& db, const std::string& table,
                             const std::vector<std::string>& columns);

} // namespace tabvista
