// Companion indexes only where they pay. An import stores its rows and opens the sheet without
// indexing any companion; a companion gets its index ("CREATE INDEX IF NOT EXISTS
// index_{table}_{column}", the layout's statement) the first time a page sorts or filters by it,
// and never when it holds no value at all (CompanionFacts): then a comparison with it matches
// nothing, and a sort by it gives the rows in the order its index of NULLs would.
//
// Every page therefore reads exactly what it read when every companion had its index: the indexes
// a page's statement could use are in place before it runs, an index on a column the statement
// does not name cannot change its plan, and an empty companion is stood in for as follows.
//   - A filter on it: the statement keeps all its terms and gets one more that is false, so it
//     still refuses what it refused (a missing column) and returns no row.
//   - The page's one sort key: SQLite would walk its index, whose entries are (NULL, rowid), so
//     the rows come by id, ascending or, walked backwards, descending; unless another index served
//     the filters better (an equality, or a range closed on both sides), in which case it sorted
//     the filtered rows instead, which it still does without the index. Which of the two SQLite
//     would choose is asked of SQLite itself, on an empty copy of the table's schema with the
//     index.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/select_request.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tabvista {

// What a page's sort and filters need of the sheet's companion columns.
struct CompanionPlan {
    // Companions holding values that have no index yet, in the order the request names them.
    std::vector<std::string> to_build;
    // A filter compares an empty companion: the page has no row.
    bool matches_nothing = false;
    // The page's only sort key is an empty companion.
    std::optional<std::string> empty_sort_key;
};

// Under the lock: looks at the companions `order` and `filters` name. Columns the table lacks
// are left out, for the page's own statement to refuse.
CompanionPlan plan_companions(LockedConnection& locked, const std::string& table,
                              const std::vector<std::pair<std::string, SortDirection>>& order,
                              const std::vector<PageFilter>& filters);

// Whether SQLite, were `column` indexed, would walk that index for the ORDER BY of `sql` (a page
// statement sorting by `column` alone).
bool sort_would_walk_index(LockedConnection& locked, const std::string& table,
                           const std::string& column, const std::string& sql);

// Builds the index of `column` under the lock already held, keeping it to the end.
void build_companion_index(LockedConnection& locked, const std::string& table,
                           const std::string& column);

// A page asked for an index that is not built yet, and its caller said it can run the page
// elsewhere (Dispatcher::invoke with may_defer).
class WorkDeferred : public std::runtime_error {
public:
    WorkDeferred() : std::runtime_error("the page waits for an index build") {}
};

// Before the statements of a page: builds the indexes its sort and filters need, each under its
// own holds of the lock. A command that waits for the connection meanwhile makes a build stop and
// start again after it, up to kGivingWay times per index: one build takes about a second on a
// million rows, and a command that comes now and then (the console's) need not wait for it; a
// steady stream of them would keep the page from ever getting its index, so later ones wait.
// With `may_defer` it builds nothing and throws WorkDeferred when an index is missing.
void prepare_companion_indexes(const DbManager& db, const std::string& table,
                               const std::vector<std::pair<std::string, SortDirection>>& order,
                               const std::vector<PageFilter>& filters, bool may_defer);

inline constexpr int kGivingWay = 2;

} // namespace tabvista
