// The open sheets as the main window lists them (tab labels, files, tables, column names), passed
// on to every window so that the SQL console can list them. The backend keeps no per-sheet state:
// it checks the list's shape, keeps only the fields below, and sends it on at once.
#pragma once

#include <nlohmann/json.hpp>

namespace tabvista {

class Args;

// The `sheets` argument rebuilt from its known fields: a list of
// {table, label, file, columns: [{column, name}]}, `name` a string or null. Anything else is the
// command's "invalid args `sheets`" error.
nlohmann::json shared_sheets(const Args& args);

} // namespace tabvista
