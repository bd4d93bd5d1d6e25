// Reading a sheet page by page, for invoke_info, invoke_select and invoke_search: what a page
// needs to know about its sheet, kept in the connection's SheetCache until anything may have
// written, and the one statement that reads a page with its sort and filters.
//
// Rows are live when deleted_at IS NULL. Most sheets have no deleted row at all, and then the
// condition is left out: a sorted page can walk the sort column's index without visiting the
// table for the rows it skips, and SQLite never picks the deleted_at index, which would force a
// sort of the whole sheet. When rows are deleted the condition is written `id NOT IN (deleted
// ids)`, which every index can answer since every index holds the id.
//
// A companion the page sorts or filters by gets its index before the statement is prepared, and
// an empty one is stood in for (companion_index.hpp), so that every page reads what it read with
// every companion indexed.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/companion_index.hpp"
#include "invoke/select_request.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabvista {

class SheetReader {
public:
    // Use under the lock taken for reading: facts are read from the cache and kept there.
    SheetReader(LockedConnection& locked, const std::string& table);

    // The live-row count. A missing table fails here with SQLite's message.
    std::int64_t total();
    // The live rows in canonical order (ordinal, then id), from which row positions follow.
    const RowOrder& order();
    // The live rows passing every filter, whatever the page's offset and limit: counted once per
    // filter set, then kept like the total.
    std::int64_t matched(const std::vector<PageFilter>& filters);

    // Whether the page statement's rows come in order. Only a caller that reads every row
    // passing the filters and to whom their order is nothing asks for them in the table's own:
    // a scan of the table, without the walk of an index and a lookup of each row.
    enum class RowOrderKind { Ordered, Unordered };

    // The page statement, prepared and bound: result columns id, ordinal, then the requested
    // columns, of the live rows that pass the filters, in the requested order or the canonical
    // one (or none: Unordered), limited when a limit is given.
    sqlite::Statement page(const SelectRequest& request,
                           RowOrderKind ordered = RowOrderKind::Ordered);

    // The lowest and highest rowid (a sheet's id) of the table's rows, live or not; nullopt when
    // it has none.
    std::optional<std::pair<std::int64_t, std::int64_t>> id_span();
    // One turn of a walk over every row the page statement would give, in short holds of the
    // lock: the requested columns alone (no id, no ordinal) of the rows passing the same
    // conditions, restricted to the rowids in [first, last], in no order. Each turn is complete in
    // itself, so no statement outlives its hold. SQLite reads the range from the table's own
    // b-tree (it prefers that to a filter's companion index), so no index is needed and none is
    // built: a filtered walk costs at most what the whole sheet's does.
    sqlite::Statement id_range(const SelectRequest& request, std::int64_t first, std::int64_t last);

private:
    // Ids of the soft-deleted rows, ascending.
    const std::vector<std::int64_t>& deleted_ids();
    // What the sort and filters need of the companions (companion_index.hpp), with every index
    // they are to have built first, under this hold of the lock.
    CompanionPlan companions(const std::vector<std::pair<std::string, SortDirection>>& order,
                             const std::vector<PageFilter>& filters);
    // " WHERE …" keeping the live rows that pass the filters, or "" when that is every row;
    // `matches_nothing` adds a term that no row passes.
    std::string where_clause(const std::vector<PageFilter>& filters, bool matches_nothing);
    // " ORDER BY …" of a page with the sort `order`.
    std::string order_clause(const SelectRequest& request, const CompanionPlan& plan,
                             const std::string& unordered_sql);

    LockedConnection& locked_;
    std::string table_;
    std::string quoted_;
    SheetFacts& facts_;
};

// The text of a page cell at result column `index`: a NULL reads as "", and bytes that are not
// UTF-8 (written by the console, or by another program into a file base) as U+FFFD in place of
// each malformed sequence, as a browser shows them; the repaired text is written into
// `repaired`, which the result then points into. A cell that is neither text nor NULL fails the
// whole request, naming `column`.
std::string_view page_cell_text(const sqlite::Statement& row, int index, const std::string& column,
                                std::string& repaired);
// The same without the check for UTF-8, for a caller that reads each cell's every byte anyway and
// repairs the text itself when it is not UTF-8 (json_text::to_valid_utf8).
std::string_view page_cell_bytes(const sqlite::Statement& row, int index,
                                 const std::string& column);

} // namespace tabvista
