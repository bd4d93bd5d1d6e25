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
// {"total", "data", "ids", "ordinals", "storedOrdinals"} as JSON text; with `count_matched` one
// more field, "matched": the live rows passing the filters, whatever the offset and limit.
std::string select_page(const DbManager& db, const SelectRequest& request,
                        bool count_matched = false);

} // namespace tabvista
