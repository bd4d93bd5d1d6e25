// What invoke_select asks for, decoded from its arguments: sort directions and filter operators
// as what they mean, filter values as the text or number they stand for. Whatever can be refused
// without the database is refused here, before any statement runs.
#pragma once

#include "invoke/args.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tabvista {

enum class SortDirection { Asc, Desc };
enum class FilterOperator { Equal, NotEqual, Like, Greater, Less };

struct PageFilter {
    std::string column;
    FilterOperator op;
    // An SQL string literal's text, or a number; bound as a parameter.
    std::variant<std::string, double> value;
};

struct SelectRequest {
    std::string table;
    std::vector<std::string> columns;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0; // 0: every matching row, offset not applied
    std::vector<std::pair<std::string, SortDirection>> order;
    std::vector<PageFilter> filters;
};

// Throws InvalidArgs for a missing or mistyped key, std::invalid_argument for no columns, an
// unknown filter operator or sort direction, or a filter value that is neither an SQL string
// literal nor a number.
SelectRequest decode_select_request(const Args& args);

// The sort and filters of a page, refused as decode_select_request refuses them; shared with
// every command that reads rows the way a page shows them.
std::vector<std::pair<std::string, SortDirection>> decode_page_order(const SortMap& order);
std::vector<PageFilter> decode_page_filters(const std::vector<Filter>& filters);

std::string_view sql_text(SortDirection direction);
std::string_view sql_text(FilterOperator op);

} // namespace tabvista
