// Paging a sheet of a million rows must stay fast. What each page needs:
//   - the live-row count, read once and kept in the connection's SheetCache until anything may
//     have written (the cache is dropped then);
//   - the page itself: one statement with the filters and sort, LIMIT and OFFSET;
//   - row positions: for a page in canonical order without filters they follow from the offset;
//     otherwise they come from the cached canonical order of all live rows (ordinal, then id).
// Rows are live when deleted_at IS NULL. Most sheets have no deleted row at all, and then the
// condition is left out: a sorted page can walk the sort column's index without visiting the
// table for the rows it skips, and SQLite never picks the deleted_at index, which would force a
// sort of the whole sheet. When rows are deleted the condition is written `id NOT IN (deleted
// ids)`, which every index can answer since every index holds the id.
#include "invoke/query.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/json_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

namespace tabvista {

namespace {

using sqlite::Statement;
using sqlite::ValueType;

std::int64_t clamp_to_int64(std::uint64_t value) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(value, kMax));
}

// What a page needs to know about its sheet, from the cache or read now.
class Sheet {
public:
    Sheet(LockedConnection& locked, const std::string& table)
        : locked_(locked), quoted_(quote_identifier(table)), facts_(locked.cache().facts(table)) {}

    const std::string& quoted() const noexcept { return quoted_; }

    // The count runs first, so a missing table fails here with SQLite's message. Counting all
    // rows is several times faster than counting rows with deleted_at IS NULL, and the deleted
    // rows are few and known.
    std::int64_t total() {
        if (!facts_.total) {
            Statement count = locked_->prepare("SELECT count(*) FROM " + quoted_);
            count.step();
            const std::int64_t rows = count.column_int64(0);
            facts_.total = rows - static_cast<std::int64_t>(deleted_ids().size());
        }
        return *facts_.total;
    }

    const std::vector<std::int64_t>& deleted_ids() {
        if (!facts_.deleted_ids) {
            // No ORDER BY: SQLite would walk the whole table by id instead of the index.
            Statement deleted = locked_->prepare("SELECT id FROM " + quoted_ + " WHERE " +
                                                 std::string(kDeletedRow));
            std::vector<std::int64_t> ids;
            while (deleted.step()) {
                ids.push_back(deleted.column_int64(0));
            }
            std::sort(ids.begin(), ids.end());
            facts_.deleted_ids = std::move(ids);
        }
        return *facts_.deleted_ids;
    }

    // A condition that keeps live rows only, or nothing when no row is deleted.
    std::string live_condition() {
        if (deleted_ids().empty()) {
            return {};
        }
        return "id NOT IN (SELECT id FROM " + quoted_ + " WHERE " + std::string(kDeletedRow) + ")";
    }

    const RowOrder& order() {
        if (!facts_.order) {
            // The ordinal index holds (ordinal, id) in exactly the canonical order, so this walks
            // the index alone; deleted rows are skipped here rather than in SQL, which is cheaper.
            const std::vector<std::int64_t>& deleted = deleted_ids();
            Statement walk = locked_->prepare("SELECT id FROM " + quoted_ + " ORDER BY " +
                                              std::string(kCanonicalOrder));
            std::vector<std::int64_t> ids;
            ids.reserve(static_cast<std::size_t>(total()));
            while (walk.step()) {
                const std::int64_t id = walk.column_int64(0);
                if (deleted.empty() || !std::binary_search(deleted.begin(), deleted.end(), id)) {
                    ids.push_back(id);
                }
            }
            facts_.order = std::make_shared<const RowOrder>(std::move(ids));
        }
        return *facts_.order;
    }

private:
    LockedConnection& locked_;
    std::string quoted_;
    SheetFacts& facts_;
};

// Appends one page row's requested cells (result columns from `first`) as a JSON list.
void append_cells(std::string& out, const Statement& row, int first,
                  const std::vector<std::string>& columns) {
    out.push_back('[');
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int index = first + static_cast<int>(i);
        if (i > 0) {
            out.push_back(',');
        }
        switch (row.column_type(index)) {
        case ValueType::Null:
            out += "\"\"";
            break;
        case ValueType::Text: {
            const std::string_view text = row.column_text(index);
            if (!json_text::is_valid_utf8(text)) {
                throw std::runtime_error("column `" + columns[i] +
                                         "` holds text that is not valid UTF-8");
            }
            json_text::append_string(out, text);
            break;
        }
        default:
            throw std::runtime_error("invalid column type " +
                                     std::string(sqlite::value_type_name(row.column_type(index))) +
                                     " at column `" + columns[i] +
                                     "`: a cell must be text or NULL");
        }
    }
    out.push_back(']');
}

struct PageRows {
    std::string data = "[";
    std::vector<std::int64_t> ids;
    std::vector<std::optional<double>> stored_ordinals;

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
        append_cells(data, row, 2, columns);
    }
};

std::string select_list(const std::vector<std::string>& columns) {
    std::string list = "id, ordinal";
    for (const std::string& column : columns) {
        list += ", " + quote_identifier(column);
    }
    return list;
}

} // namespace

std::string sheet_info(const DbManager& db, const std::string& table) {
    auto locked = db.lock_for_reading();
    Sheet sheet(locked, table);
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

namespace {

// The page statement: the requested columns of the rows that pass the filters (live rows only),
// in the requested order or the canonical one, limited when a limit is given. Values come as
// parameters, bound by bind_page in the same order.
std::string page_statement(const SelectRequest& request, Sheet& sheet) {
    std::string sql = "SELECT " + select_list(request.columns) + " FROM " + sheet.quoted();
    std::vector<std::string> conditions;
    for (const PageFilter& filter : request.filters) {
        conditions.push_back(quote_identifier(filter.column) + " " +
                             std::string(sql_text(filter.op)) + " ?");
    }
    if (std::string live = sheet.live_condition(); !live.empty()) {
        conditions.push_back(std::move(live));
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    }
    sql += " ORDER BY ";
    if (request.order.empty()) {
        // Ties of ordinal may come in any order; by id they come in canonical order, so that
        // positions of an unfiltered page follow from its offset.
        sql += kCanonicalOrder;
    } else {
        for (std::size_t i = 0; i < request.order.size(); ++i) {
            const auto& [column, direction] = request.order[i];
            sql += (i > 0 ? ", " : "") + quote_identifier(column) + " " +
                   std::string(sql_text(direction));
        }
    }
    if (request.limit > 0) {
        sql += " LIMIT ? OFFSET ?";
    }
    return sql;
}

void bind_page(Statement& page, const SelectRequest& request) {
    int parameter = 1;
    for (const PageFilter& filter : request.filters) {
        if (const auto* text = std::get_if<std::string>(&filter.value)) {
            page.bind(parameter++, std::string_view(*text));
        } else {
            page.bind(parameter++, std::get<double>(filter.value));
        }
    }
    if (request.limit > 0) {
        page.bind(parameter++, clamp_to_int64(request.limit));
        page.bind(parameter++, clamp_to_int64(request.offset));
    }
}

// Each row's position in the canonical order of all live rows.
std::vector<double> row_positions(const SelectRequest& request, const PageRows& rows,
                                  Sheet& sheet) {
    std::vector<double> positions;
    positions.reserve(rows.ids.size());
    if (request.filters.empty() && request.order.empty()) {
        const std::int64_t first = request.limit > 0 ? clamp_to_int64(request.offset) : 0;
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

std::string select_page(const DbManager& db, const SelectRequest& request) {
    auto locked = db.lock_for_reading();
    Sheet sheet(locked, request.table);
    const std::int64_t total = sheet.total();
    Statement page = locked->prepare(page_statement(request, sheet));
    bind_page(page, request);
    PageRows rows;
    while (page.step()) {
        rows.add(page, request.columns);
    }
    return page_json(total, rows, row_positions(request, rows, sheet));
}

} // namespace tabvista
