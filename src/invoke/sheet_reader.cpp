#include "invoke/sheet_reader.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/json_text.hpp"

#include <algorithm>
#include <charconv>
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

std::string select_list(const std::vector<std::string>& columns) {
    std::string list = "id, ordinal";
    for (const std::string& column : columns) {
        list += ", " + quote_identifier(column);
    }
    return list;
}

// Binds the filter values from parameter 1 on, in the order where_clause wrote them; returns the
// next parameter's number.
int bind_filters(Statement& statement, const std::vector<PageFilter>& filters) {
    int parameter = 1;
    for (const PageFilter& filter : filters) {
        if (const auto* text = std::get_if<std::string>(&filter.value)) {
            statement.bind(parameter++, std::string_view(*text));
        } else {
            statement.bind(parameter++, std::get<double>(filter.value));
        }
    }
    return parameter;
}

// One text per filter set: the filters hold together, so their order does not matter. Each
// part is length-prefixed, so no column name or value can run into the next.
std::string filter_set_key(const std::vector<PageFilter>& filters) {
    std::vector<std::string> parts;
    parts.reserve(filters.size());
    for (const PageFilter& filter : filters) {
        std::string part = std::to_string(filter.column.size()) + ":" + filter.column;
        part += sql_text(filter.op);
        if (const auto* text = std::get_if<std::string>(&filter.value)) {
            part += " s" + std::to_string(text->size()) + ":" + *text;
        } else {
            // Shortest round-trip form: two numbers share it only when they are equal.
            char digits[32];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, std::get<double>(filter.value)).ptr;
            part += " n" + std::string(digits, end);
        }
        parts.push_back(std::move(part));
    }
    std::sort(parts.begin(), parts.end());
    std::string key;
    for (const std::string& part : parts) {
        key += std::to_string(part.size()) + ":" + part;
    }
    return key;
}

// Counts are kept for the filter sets asked for since the last write; a script cycling through
// endless sets must not grow the cache without bound.
constexpr std::size_t kMaxMatchedCounts = 64;
// The same for the statement shapes whose plan was asked for a sort by an empty companion.
constexpr std::size_t kMaxSortShapes = 64;

} // namespace

SheetReader::SheetReader(LockedConnection& locked, const std::string& table)
    : locked_(locked), table_(table), quoted_(quote_identifier(table)),
      facts_(locked.cache().facts(table)) {}

// Counting all rows is several times faster than counting rows with deleted_at IS NULL, and the
// deleted rows are few and known.
std::int64_t SheetReader::total() {
    if (!facts_.total) {
        Statement count = locked_->prepare("SELECT count(*) FROM " + quoted_);
        count.step();
        const std::int64_t rows = count.column_int64(0);
        facts_.total = rows - static_cast<std::int64_t>(deleted_ids().size());
    }
    return *facts_.total;
}

const std::vector<std::int64_t>& SheetReader::deleted_ids() {
    if (!facts_.deleted_ids) {
        // No ORDER BY: SQLite would walk the whole table by id instead of the index.
        Statement deleted =
            locked_->prepare("SELECT id FROM " + quoted_ + " WHERE " + std::string(kDeletedRow));
        std::vector<std::int64_t> ids;
        while (deleted.step()) {
            ids.push_back(deleted.column_int64(0));
        }
        std::sort(ids.begin(), ids.end());
        facts_.deleted_ids = std::move(ids);
    }
    return *facts_.deleted_ids;
}

const RowOrder& SheetReader::order() {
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

std::int64_t SheetReader::matched(const std::vector<PageFilter>& filters) {
    if (filters.empty()) {
        return total();
    }
    std::string key = filter_set_key(filters);
    if (const auto found = facts_.matched.find(key); found != facts_.matched.end()) {
        return found->second;
    }
    const CompanionPlan plan = companions({}, filters);
    Statement count = locked_->prepare("SELECT count(*) FROM " + quoted_ +
                                       where_clause(filters, plan.matches_nothing));
    bind_filters(count, filters);
    count.step();
    const std::int64_t rows = count.column_int64(0);
    if (facts_.matched.size() >= kMaxMatchedCounts) {
        facts_.matched.clear();
    }
    facts_.matched.emplace(std::move(key), rows);
    return rows;
}

CompanionPlan
SheetReader::companions(const std::vector<std::pair<std::string, SortDirection>>& order,
                        const std::vector<PageFilter>& filters) {
    CompanionPlan plan = plan_companions(locked_, table_, order, filters);
    if (plan.to_build.empty()) {
        return plan;
    }
    // Only pages asked without prepare_companion_indexes get here (an export, a page whose index
    // was dropped meanwhile): the index is built under the lock the page already holds.
    for (const std::string& column : plan.to_build) {
        build_companion_index(locked_, table_, column);
    }
    facts_.sort_walks_index.clear();
    return plan_companions(locked_, table_, order, filters);
}

std::string SheetReader::where_clause(const std::vector<PageFilter>& filters,
                                      bool matches_nothing) {
    std::vector<std::string> conditions;
    for (const PageFilter& filter : filters) {
        conditions.push_back(quote_identifier(filter.column) + " " +
                             std::string(sql_text(filter.op)) + " ?");
    }
    if (!deleted_ids().empty()) {
        conditions.push_back("id NOT IN (SELECT id FROM " + quoted_ + " WHERE " +
                             std::string(kDeletedRow) + ")");
    }
    // A constant term: SQLite tests it once, before it reads any row.
    if (matches_nothing) {
        conditions.emplace_back("0");
    }
    std::string clause;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        clause += (i == 0 ? " WHERE " : " AND ") + conditions[i];
    }
    return clause;
}

std::string SheetReader::order_clause(const SelectRequest& request, const CompanionPlan& plan,
                                      const std::string& unordered_sql) {
    if (request.order.empty()) {
        // Ties of ordinal may come in any order; by id they come in canonical order, so that
        // positions of an unfiltered page follow from its offset.
        return " ORDER BY " + std::string(kCanonicalOrder);
    }
    std::string sorted = " ORDER BY ";
    for (std::size_t i = 0; i < request.order.size(); ++i) {
        const auto& [column, direction] = request.order[i];
        sorted +=
            (i > 0 ? ", " : "") + quote_identifier(column) + " " + std::string(sql_text(direction));
    }
    if (!plan.empty_sort_key) {
        return sorted;
    }
    // The sort key holds no value. Walking its index would give the rows by rowid; whether SQLite
    // would walk it is a matter of the statement's shape, asked once per shape.
    const std::string sql = unordered_sql + sorted + (request.limit > 0 ? " LIMIT ? OFFSET ?" : "");
    auto known = facts_.sort_walks_index.find(sql);
    if (known == facts_.sort_walks_index.end()) {
        if (facts_.sort_walks_index.size() >= kMaxSortShapes) {
            facts_.sort_walks_index.clear();
        }
        bool walks = false;
        try {
            walks = sort_would_walk_index(locked_, table_, *plan.empty_sort_key, sql);
        } catch (const sqlite::SqliteError&) {
            // The schema does not copy into an empty database (an index needing a function or
            // collation only this connection has): the index itself answers exactly.
            build_companion_index(locked_, table_, *plan.empty_sort_key);
            facts_.sort_walks_index.clear();
            return sorted;
        }
        known = facts_.sort_walks_index.emplace(sql, walks).first;
    }
    if (!known->second) {
        // SQLite would sort the filtered rows itself, as it still does without the index.
        return sorted;
    }
    return " ORDER BY rowid " + std::string(sql_text(request.order.front().second));
}

Statement SheetReader::page(const SelectRequest& request, RowOrderKind ordered) {
    const CompanionPlan plan = companions(
        ordered == RowOrderKind::Ordered ? request.order
                                         : std::vector<std::pair<std::string, SortDirection>>{},
        request.filters);
    std::string sql = "SELECT " + select_list(request.columns) + " FROM " + quoted_ +
                      where_clause(request.filters, plan.matches_nothing);
    if (ordered == RowOrderKind::Ordered) {
        sql += order_clause(request, plan, sql);
    }
    if (request.limit > 0) {
        sql += " LIMIT ? OFFSET ?";
    }
    Statement page = locked_->prepare(sql);
    int parameter = bind_filters(page, request.filters);
    if (request.limit > 0) {
        page.bind(parameter++, clamp_to_int64(request.limit));
        page.bind(parameter++, clamp_to_int64(request.offset));
    }
    return page;
}

std::optional<std::pair<std::int64_t, std::int64_t>> SheetReader::id_span() {
    // Both ends are read from the table's b-tree alone, whatever its size. By rowid, which a
    // sheet's id stands for: a table the console made may hold an id that is not its key.
    Statement span = locked_->prepare("SELECT min(rowid), max(rowid) FROM " + quoted_);
    span.step();
    if (span.column_type(0) == ValueType::Null) {
        return std::nullopt;
    }
    return std::pair{span.column_int64(0), span.column_int64(1)};
}

Statement SheetReader::id_range(const SelectRequest& request, std::int64_t first,
                                std::int64_t last) {
    const CompanionPlan plan = plan_companions(locked_, table_, {}, request.filters);
    std::string where = where_clause(request.filters, plan.matches_nothing);
    where += (where.empty() ? " WHERE " : " AND ") + std::string("rowid BETWEEN ? AND ?");
    // The requested columns alone: a walk over every row has no use for its id and ordinal.
    std::string list;
    for (const std::string& column : request.columns) {
        list += (list.empty() ? "" : ", ") + quote_identifier(column);
    }
    Statement rows = locked_->prepare("SELECT " + list + " FROM " + quoted_ + where);
    int parameter = bind_filters(rows, request.filters);
    rows.bind(parameter++, first);
    rows.bind(parameter++, last);
    return rows;
}

std::string_view page_cell_bytes(const Statement& row, int index, const std::string& column) {
    switch (row.column_type(index)) {
    case ValueType::Null:
        return {};
    case ValueType::Text:
        return row.column_text(index);
    default:
        throw std::runtime_error("invalid column type " +
                                 std::string(sqlite::value_type_name(row.column_type(index))) +
                                 " at column `" + column + "`: a cell must be text or NULL");
    }
}

std::string_view page_cell_text(const Statement& row, int index, const std::string& column,
                                std::string& repaired) {
    const std::string_view text = page_cell_bytes(row, index, column);
    if (json_text::is_valid_utf8(text)) {
        return text;
    }
    json_text::to_valid_utf8(text, repaired);
    return repaired;
}

} // namespace tabvista
