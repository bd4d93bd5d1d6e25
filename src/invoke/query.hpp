// The read side of a sheet: its columns and live-row count (invoke_info) and one page of rows
// with sort and filters (invoke_select). Both only read, under the connection lock.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/args.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tabvista {

struct SelectRequest {
    std::string table;
    std::vector<std::string> columns;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0; // 0: every matching row, offset not applied
    SortMap order;
    std::vector<Filter> filters;
};

// {"total": …, "columns": [...]} as JSON text.
std::string sheet_info(const DbManager& db, const std::string& table);
// {"total", "data", "ids", "ordinals", "storedOrdinals"} as JSON text.
std::string select_page(const DbManager& db, const SelectRequest& request);

} // namespace tabvista
