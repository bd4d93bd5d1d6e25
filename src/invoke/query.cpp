// Paging a sheet of a million rows must stay fast. What each page needs:
//   - the live-row count, read once and kept in the connection's SheetCache until anything may
//     have written (the cache is dropped then); the count of rows passing the filters likewise,
//     when it is asked for;
//   - the page itself: one statement with the filters and sort, LIMIT and OFFSET (SheetReader);
//   - row positions: for a page in canonical order without filters they follow from the offset;
//     otherwise they come from the cached canonical order of all live rows (ordinal, then id).
#include "invoke/query.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"

#include <algorithm>
#include <limits>
#include <optional>

namespace tabvista {

namespace {

using sqlite::Statement;
using sqlite::ValueType;

// Appends one page row's requested cells (result columns from `first`) as a JSON list;
// `repaired` holds a cell that is not UTF-8 on its way.
void append_cells(std::string& out, const Statement& row, int first,
                  const std::vector<std::string>& columns, std::string& repaired) {
    out.push_back('[');
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            out.push_back(',');
        }
        json_text::append_string(
            out, page_cell_text(row, first + static_cast<int>(i), columns[i], repaired));
    }
    out.push_back(']');
}

struct PageRows {
    std::string data = "[";
    std::vector<std::int64_t> ids;
    std::vector<std::optional<double>> stored_ordinals;
    std::string repaired;

    // Result columns: id, ordinal, then the requested columns.
    void add(const Statement& row, const std::vector<std::string>& columns) {
        if (!ids.empty()) {
            data.push_back(',');
        }
        ids.push_back(row.column_int64(0));
        const ValueType ordinal_type = row.column_type(1);
        stored_ordinals.push_back(ordinal_type == ValueType::Real ||
                                          ordinal_type == ValueType::Integer
                                      ? std::optional<double>(row.column_double(1))
                                      : std::nullopt);
        append_cells(data, row, 2, columns, repaired);
    }
};

// Each row's position in the canonical order of all live rows.
std::vector<double> row_positions(const SelectRequest& request, const PageRows& rows,
                                  SheetReader& sheet) {
    std::vector<double> positions;
    positions.reserve(rows.ids.size());
    if (request.filters.empty() && request.order.empty()) {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        const std::uint64_t first = request.limit > 0 ? std::min(request.offset, kMax) : 0;
        for (std::size_t i = 0; i < rows.ids.size(); ++i) {
            positions.push_back(static_cast<double>(first) + static_cast<double>(i) + 1);
        }
    } else {
        const RowOrder& order = sheet.order();
        for (const std::int64_t id : rows.ids) {
            // Every row the page statement returned is live, so it has a position.
            positions.push_back(static_cast<double>(order.position_of(id).value_or(0)));
        }
    }
    return positions;
}

std::string page_json(std::int64_t total, const PageRows& rows,
                      const std::vector<double>& positions) {
    std::string out = "{\"total\":";
    json_text::append_integer(out, total);
    out += ",\"data\":";
    out += rows.data;
    out += "],\"ids\":";
    json_text::append_list(out, rows.ids, json_text::append_integer);
    out += ",\"ordinals\":";
    json_text::append_list(out, positions, json_text::append_float);
    out += ",\"storedOrdinals\":";
    json_text::append_list(
        out, rows.stored_ordinals, [](std::string& text, const std::optional<double>& ordinal) {
            ordinal ? json_text::append_float(text, *ordinal) : void(text += "null");
        });
    out += "}";
    return out;
}

} // namespace

std::string sheet_info(const DbManager& db, const std::string& table) {
    auto locked = db.lock_for_reading();
    SheetReader sheet(locked, table);
    const std::int64_t total = sheet.total();

    Statement columns = locked->prepare("SELECT name FROM pragma_table_info(?)");
    columns.bind(1, std::string_view(table));
    std::string out = "{\"total\":";
    json_text::append_integer(out, total);
    out += ",\"columns\":[";
    bool first = true;
    while (columns.step()) {
        const std::string_view name = columns.column_text(0);
        if (!is_text_column_name(name)) {
            continue;
        }
        if (!first) {
            out.push_back(',');
        }
        first = false;
        json_text::append_string(out, json_text::to_valid_utf8(name));
    }
    out += "]}";
    return out;
}

std::string select_page(const DbManager& db, const SelectRequest& request, bool count_matched) {
    auto locked = db.lock_for_reading();
    SheetReader sheet(locked, request.table);
    const std::int64_t total = sheet.total();
    Statement page = sheet.page(request);
    PageRows rows;
    while (page.step()) {
        rows.add(page, request.columns);
    }
    std::string out = page_json(total, rows, row_positions(request, rows, sheet));
    if (count_matched) {
        // The field goes last, so a reply without it is exactly what it always was.
        out.back() = ',';
        out += "\"matched\":";
        json_text::append_integer(out, sheet.matched(request.filters));
        out += '}';
    }
    return out;
}

} // namespace tabvista
