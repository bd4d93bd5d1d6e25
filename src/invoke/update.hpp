// invoke_update: the edit buffer's statements, run in order as one unit.
#pragma once

#include "db_manager/db_manager.hpp"

#include <string>
#include <vector>

namespace tabvista {

// Runs every statement inside one savepoint: either all of them take effect or, on the first
// failure, none does and the failure's message is thrown. Each text must hold one statement
// without parameters that produces no rows, must only read and change rows of the main
// database's tables (sqlite::RowChangesOnly: no transaction control, PRAGMA, ATTACH, schema
// change) and must not hold a NUL character.
void apply_edits(const DbManager& db, const std::vector<std::string>& statements);

} // namespace tabvista
