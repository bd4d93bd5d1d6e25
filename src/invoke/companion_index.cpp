#include "invoke/companion_index.hpp"

#include "db_manager/sheet_layout.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace tabvista {

namespace {

using Clock = std::chrono::steady_clock;

// Page cache while a companion index is built, in KiB: the size of the sorter's runs.
constexpr int kSortRunKiB = 4000;

// SQLite folds identifiers in ASCII only.
std::string ascii_lower(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool names_a_companion(const std::vector<std::pair<std::string, SortDirection>>& order,
                       const std::vector<PageFilter>& filters) {
    const auto companion = [](const std::string& name) {
        return is_companion_column_name(ascii_lower(name));
    };
    return std::any_of(order.begin(), order.end(),
                       [&](const auto& entry) { return companion(entry.first); }) ||
           std::any_of(filters.begin(), filters.end(),
                       [&](const PageFilter& filter) { return companion(filter.column); });
}

// The table's columns by their folded names, each with its own spelling.
std::map<std::string, std::string> table_columns(sqlite::Connection& connection,
                                                 const std::string& table) {
    sqlite::Statement columns = connection.prepare("SELECT name FROM pragma_table_info(?)");
    columns.bind(1, std::string_view(table));
    std::map<std::string, std::string> names;
    while (columns.step()) {
        const std::string name(columns.column_text(0));
        names.emplace(ascii_lower(name), name);
    }
    return names;
}

// Columns that a whole-table index of that column alone serves, as the companion indexes do.
std::set<std::string> indexed_columns(sqlite::Connection& connection, const std::string& table) {
    sqlite::Statement indexes = connection.prepare(
        "SELECT info.name FROM pragma_index_list(?) AS list, pragma_index_info(list.name) AS info "
        "WHERE list.partial = 0 AND (SELECT count(*) FROM pragma_index_info(list.name)) = 1");
    indexes.bind(1, std::string_view(table));
    std::set<std::string> names;
    while (indexes.step()) {
        names.emplace(indexes.column_text(0));
    }
    return names;
}

// Statistics from ANALYZE steer SQLite's plans by the data, which an empty copy of the schema
// cannot show.
bool has_statistics(sqlite::Connection& connection, const std::string& table) {
    sqlite::Statement stat = connection.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_stat1'");
    if (!stat.step()) {
        return false;
    }
    sqlite::Statement rows =
        connection.prepare("SELECT 1 FROM sqlite_stat1 WHERE tbl = ? COLLATE NOCASE LIMIT 1");
    rows.bind(1, std::string_view(table));
    return rows.step();
}

std::int64_t pragma_value(sqlite::Connection& connection, const std::string& name) {
    sqlite::Statement pragma = connection.prepare("PRAGMA " + name);
    return pragma.step() ? pragma.column_int64(0) : 0;
}

// Changing where temporary data lives deletes every temporary table, so it is done only outside
// any transaction, while the temporary schema is empty.
bool can_move_temp_store(sqlite::Connection& connection) {
    if (!connection.autocommit()) {
        return false;
    }
    sqlite::Statement temp_objects = connection.prepare("SELECT count(*) FROM temp.sqlite_master");
    return temp_objects.step() && temp_objects.column_int64(0) == 0;
}

// The connection set up for sorting one whole column, and set back as it was however the build
// ends. SQLite's sorter keeps runs of up to the page cache's size in memory (smaller runs sort
// faster and bound memory) and writes the sorted runs to temporary files; only when those files
// are files, not memory, does it sort the runs on helper threads, which halves a build on a
// million rows, and memory use then does not grow with the size of the sheet.
class SortSettings {
public:
    explicit SortSettings(sqlite::Connection& connection)
        : connection_(connection), threads_(pragma_value(connection, "threads")),
          temp_store_(pragma_value(connection, "temp_store")),
          cache_size_(pragma_value(connection, "cache_size")),
          spill_to_disk_(can_move_temp_store(connection)) {
        // More helpers than this only contend for the cores with the rest of the program.
        const unsigned cores = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
        connection_.execute_batch("PRAGMA threads = " + std::to_string(cores) +
                                  "; PRAGMA cache_size = -" + std::to_string(kSortRunKiB));
        if (spill_to_disk_) {
            connection_.execute_batch("PRAGMA temp_store = FILE");
        }
    }
    SortSettings(const SortSettings&) = delete;
    SortSettings& operator=(const SortSettings&) = delete;
    // Setting a PRAGMA back does not fail on a connection that just ran one; should it, the
    // settings only cost speed or memory, never data, so the build's own outcome stands.
    ~SortSettings() {
        try {
            connection_.execute_batch("PRAGMA threads = " + std::to_string(threads_) +
                                      "; PRAGMA cache_size = " + std::to_string(cache_size_));
            if (spill_to_disk_) {
                connection_.execute_batch("PRAGMA temp_store = " + std::to_string(temp_store_));
            }
        } catch (...) {
        }
    }

private:
    sqlite::Connection& connection_;
    std::int64_t threads_;
    std::int64_t temp_store_;
    std::int64_t cache_size_;
    bool spill_to_disk_;
};

// While an index builds, lets a command that has waited for the connection a little while have
// it (`to_commands`), and stops for a loading sheet that was closed: SQLite asks between virtual
// machine steps, and the build then fails as interrupted, rolled back, to be started again once
// the command is done. Only outside a transaction: an interrupted statement inside one rolls the
// whole transaction back.
class GivingWay {
public:
    GivingWay(LockedConnection& locked, const DbManager& db, const std::string& table,
              bool to_commands)
        : handle_(locked.connection().handle()), db_(db), table_(table), to_commands_(to_commands) {
        sqlite3_progress_handler(handle_, kSteps, &GivingWay::asked, this);
    }
    GivingWay(const GivingWay&) = delete;
    GivingWay& operator=(const GivingWay&) = delete;
    ~GivingWay() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }

    bool gave_way() const noexcept { return gave_way_; }

private:
    static constexpr int kSteps = 2000;
    // A command that arrives near the build's end is better served by the end than by a restart.
    static constexpr auto kLetWait = std::chrono::milliseconds(50);

    static int asked(void* self) {
        auto& watch = *static_cast<GivingWay*>(self);
        // The sheet was closed while it loads: its import drops it once its writer, which waits
        // behind this build, has stopped.
        if (watch.db_.filling_cancelled(watch.table_)) {
            watch.gave_way_ = true;
            return 1;
        }
        if (!watch.to_commands_ || !watch.db_.commands_waiting()) {
            watch.waiting_since_.reset();
            return 0;
        }
        const auto now = Clock::now();
        if (!watch.waiting_since_) {
            watch.waiting_since_ = now;
            return 0;
        }
        if (now - *watch.waiting_since_ < kLetWait) {
            return 0;
        }
        watch.gave_way_ = true;
        return 1;
    }

    sqlite3* handle_;
    const DbManager& db_;
    const std::string& table_;
    bool to_commands_;
    std::optional<Clock::time_point> waiting_since_;
    bool gave_way_ = false;
};

bool is_plain_name(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool index_name_taken(sqlite::Connection& connection, const std::string& name) {
    sqlite::Statement taken =
        connection.prepare("SELECT 1 FROM sqlite_master WHERE name = ? COLLATE NOCASE");
    taken.bind(1, std::string_view(name));
    return taken.step();
}

// Whether `column` of `table` (as a page names them) is a companion that holds values and lacks
// its index: what is left to build. Nothing when the table or the column is gone.
std::optional<std::string> still_to_build(LockedConnection& locked, const std::string& table,
                                          const std::string& column) {
    const auto columns = table_columns(locked.connection(), table);
    const auto found = columns.find(ascii_lower(column));
    if (found == columns.end() ||
        indexed_columns(locked.connection(), table).contains(found->second)) {
        return std::nullopt;
    }
    return found->second;
}

void build_giving_way(const DbManager& db, const std::string& table, const std::string& column) {
    for (int gave_way = 0;; ++gave_way) {
        // A loading sheet closed meanwhile is about to be dropped: the page then fails as on any
        // closed sheet, rather than build for it again.
        while (db.filling_cancelled(table)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        auto locked = db.lock_after_commands();
        // Built by another page meanwhile, or the sheet closed.
        const std::optional<std::string> name = still_to_build(locked, table, column);
        if (!name) {
            return;
        }
        std::optional<GivingWay> giving_way;
        if (locked->autocommit()) {
            giving_way.emplace(locked, db, table, gave_way < kGivingWay);
        }
        try {
            build_companion_index(locked, table, *name);
            return;
        } catch (const sqlite::SqliteError&) {
            if (!giving_way || !giving_way->gave_way()) {
                throw;
            }
        }
    }
}

} // namespace

CompanionPlan plan_companions(LockedConnection& locked, const std::string& table,
                              const std::vector<std::pair<std::string, SortDirection>>& order,
                              const std::vector<PageFilter>& filters) {
    CompanionPlan plan;
    if (!names_a_companion(order, filters)) {
        return plan;
    }
    sqlite::Connection& connection = locked.connection();
    const auto columns = table_columns(connection, table);
    const auto indexed = indexed_columns(connection, table);
    // The content of a companion the request names that has no index, by its own spelling.
    const auto unindexed = [&](const std::string& requested)
        -> std::optional<std::pair<std::string, CompanionContent>> {
        const auto found = columns.find(ascii_lower(requested));
        if (found == columns.end() || !is_companion_column_name(found->first) ||
            indexed.contains(found->second)) {
            return std::nullopt;
        }
        return std::pair{found->second,
                         locked.companions().content(connection, table, found->second)};
    };
    const auto build = [&](const std::string& name) {
        if (std::find(plan.to_build.begin(), plan.to_build.end(), name) == plan.to_build.end()) {
            plan.to_build.push_back(name);
        }
    };
    for (const PageFilter& filter : filters) {
        if (const auto companion = unindexed(filter.column)) {
            if (companion->second == CompanionContent::Empty) {
                plan.matches_nothing = true;
            } else {
                build(companion->first);
            }
        }
    }
    for (const auto& [key, direction] : order) {
        if (const auto companion = unindexed(key)) {
            // With more than one sort key, the rows equal under this one would be sorted by the
            // next within the walk of its index: the index itself is the only exact answer.
            if (companion->second == CompanionContent::Empty && order.size() == 1) {
                plan.empty_sort_key = companion->first;
            } else {
                build(companion->first);
            }
        }
    }
    if (plan.matches_nothing) {
        // No row is read, so no index could serve.
        return {{}, true, std::nullopt};
    }
    if (plan.empty_sort_key && has_statistics(connection, table)) {
        build(*plan.empty_sort_key);
        plan.empty_sort_key.reset();
    }
    return plan;
}

bool sort_would_walk_index(LockedConnection& locked, const std::string& table,
                           const std::string& column, const std::string& sql) {
    // The plan depends on the table's definition and its indexes only (without statistics): an
    // empty table of the same schema with the index shows it.
    sqlite::Connection scratch = sqlite::Connection::open(":memory:");
    sqlite::Statement schema = locked->prepare(
        "SELECT sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE AND type IN ('table', "
        "'index') AND sql IS NOT NULL ORDER BY type = 'index', rowid");
    schema.bind(1, std::string_view(table));
    while (schema.step()) {
        scratch.run(schema.column_text(0));
    }
    const std::string probe = "tabvista_probe_index";
    scratch.run("CREATE INDEX " + probe + " ON " + quote_identifier(table) + " (" +
                quote_identifier(column) + ")");
    sqlite::Statement plan = scratch.prepare("EXPLAIN QUERY PLAN " + sql);
    while (plan.step()) {
        if (plan.column_text(3).find("INDEX " + probe) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void build_companion_index(LockedConnection& locked, const std::string& table,
                           const std::string& column) {
    SortSettings sorting(locked.connection());
    // Indexes keep their names when their table is renamed: another table's index may hold the
    // standard name, and "IF NOT EXISTS" would then build nothing.
    const std::string standard = "index_" + table + "_" + column;
    std::string name = standard;
    for (int n = 2; index_name_taken(locked.connection(), name); ++n) {
        name = standard + "_" + std::to_string(n);
    }
    // The layout's statement writes the name bare, which only a name of letters, digits and
    // underscores survives: a sheet renamed to anything else gets its index name quoted.
    if (name == standard && is_plain_name(table) && is_plain_name(column)) {
        locked->run(companion_index_statement(table, column));
    } else {
        locked->run("CREATE INDEX " + quote_identifier(name) + " ON " + quote_identifier(table) +
                    "(" + quote_identifier(column) + ")");
    }
}

void prepare_companion_indexes(const DbManager& db, const std::string& table,
                               const std::vector<std::pair<std::string, SortDirection>>& order,
                               const std::vector<PageFilter>& filters, bool may_defer) {
    if (!names_a_companion(order, filters)) {
        return;
    }
    std::vector<std::string> to_build;
    {
        auto locked = db.lock_for_reading();
        to_build = plan_companions(locked, table, order, filters).to_build;
    }
    if (to_build.empty()) {
        return;
    }
    if (may_defer) {
        throw WorkDeferred();
    }
    for (const std::string& column : to_build) {
        build_giving_way(db, table, column);
    }
}

} // namespace tabvista
