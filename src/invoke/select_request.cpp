/*
 * Decodes the raw arguments of a page request into typed sort directions, filter operators and
 * filter values, throwing on the first one it cannot read. decode_select_request fetches the plain
 * arguments and hands the sort and filters to the two decode_page functions, which can also be
 * called on their own. The sql_text overloads go the other way, from enum back to SQL keyword, for
 * the code that builds the statement. Nothing is shared between calls.
 */
#include "invoke/select_request.hpp"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace tabvista {

namespace {

// An SQL string literal ('it''s') or a number; anything else is refused.
std::variant<std::string, double> parse_filter_value(const std::string& value) {
    // The size test keeps a lone quote from counting as both the opening and the closing one; it
    // falls through to the number parser, which refuses it.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string text;
        text.reserve(value.size() - 2);
        for (std::size_t i = 1; i + 1 < value.size(); ++i) {
            if (value[i] == '\'') {
                // The bound on i + 2 keeps the closing quote from serving as the second half of a
                // pair. In 'it''s' (7 characters) the quote at 3 pairs with the one at 4 and a
                // single quote is kept; in 'a'' (4 characters) the quote at 2 fails the bound,
                // since 4 < 4 is false, and the value is refused.
                if (i + 2 < value.size() && value[i + 1] == '\'') {
                    ++i;
                } else {
                    throw std::invalid_argument("filter value " + value +
                                                " has an undoubled single quote inside its quotes");
                }
            }
            text.push_back(value[i]);
        }
        return text;
    }
    std::string_view digits = value;
    // std::from_chars takes a leading minus but no plus, so "+5" has to lose its sign first.
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text must be consumed, so "12abc" is refused although 12 parses. A number out of
    // range for a double sets `error`; "nan" parses and needs its own test, while "inf" passes.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        std::isnan(number)) {
        throw std::invalid_argument("filter value `" + value +
                                    "` is neither an SQL string literal nor a number");
    }
    return number;
}

// Matches exactly, so "like" is refused, unlike sort directions, which are case-folded.
FilterOperator filter_operator(const std::string& op) {
    if (op == "=") {
        return FilterOperator::Equal;
    }
    if (op == "<>") {
        return FilterOperator::NotEqual;
    }
    if (op == "LIKE") {
        return FilterOperator::Like;
    }
    if (op == ">") {
        return FilterOperator::Greater;
    }
    if (op == "<") {
        return FilterOperator::Less;
    }
    throw std::invalid_argument("filter operator `" + op + "` is not one of =, <>, LIKE, >, <");
}

// In any letter case.
SortDirection sort_direction(const std::string& direction) {
    std::string upper;
    for (char c : direction) {
        upper.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    if (upper == "ASC") {
        return SortDirection::Asc;
    }
    if (upper == "DESC") {
        return SortDirection::Desc;
    }
    throw std::invalid_argument("sort direction `" + direction + "` is neither asc nor desc");
}

} // namespace

SelectRequest decode_select_request(const Args& args) {
    SelectRequest request;
    request.table = args.string("table");
    request.columns = args.strings("columns");
    request.offset = args.u64("offset");
    request.limit = args.u64("limit");
    const SortMap order = args.sort_map("order");
    const std::vector<Filter> filters = args.filters("filters");
    // Checked after every argument has been read, so a missing or mistyped key is reported ahead
    // of an empty column list.
    if (request.columns.empty()) {
        throw std::invalid_argument("columns must name at least one column");
    }
    request.filters = decode_page_filters(filters);
    request.order = decode_page_order(order);
    return request;
}

// Keeps the map's iteration order: the first entry becomes the leading sort key in ORDER BY.
std::vector<std::pair<std::string, SortDirection>> decode_page_order(const SortMap& order) {
    std::vector<std::pair<std::string, SortDirection>> decoded;
    for (const auto& [column, direction] : order) {
        decoded.emplace_back(column, sort_direction(direction));
    }
    return decoded;
}

std::vector<PageFilter> decode_page_filters(const std::vector<Filter>& filters) {
    std::vector<PageFilter> decoded;
    for (const Filter& filter : filters) {
        // Decoded before the value, so a filter with both wrong is reported for its operator.
        const FilterOperator op = filter_operator(filter.op);
        decoded.push_back({filter.column, op, parse_filter_value(filter.value)});
    }
    return decoded;
}

// The result is pasted into SQL text, which cannot be bound as a parameter, so it comes from fixed
// words and not from the request's own string.
std::string_view sql_text(SortDirection direction) {
    return direction == SortDirection::Desc ? "DESC" : "ASC";
}

std::string_view sql_text(FilterOperator op) {
    switch (op) {
    case FilterOperator::NotEqual:
        return "<>";
    case FilterOperator::Like:
        return "LIKE";
    case FilterOperator::Greater:
        return ">";
    case FilterOperator::Less:
        return "<";
    case FilterOperator::Equal:
        break;
    }
    return "=";
}

} // namespace tabvista
