// The read side of a sheet: its columns and live-row count (invoke_info) and one page of rows
// with sort and filters (invoke_select). Both only read, under the connection lock.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/select_request.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tabvista {

// {"total": …, "columns": [...]} as JSON text.
std::string sheet_info(const DbManager& db, const std::string& table);
// {"total", "data", "ids", "ordinals", "storedOrdinals"} as JSON text.
std::string select_page(const DbManager& db, const SelectRequest& request);

} // namespace tabvista
