#include "invoke/sheet_table.hpp"

#include "db_manager/sheet_layout.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace tabvista {

namespace {

// Page cache while companion indexes are built, in KiB: the size of the sorter's runs.
constexpr int kSortRunKiB = 8000;

std::int64_t pragma_value(sqlite::Connection& connection, const std::string& name) {
    sqlite::Statement pragma = connection.prepare("PRAGMA " + name);
    return pragma.step() ? pragma.column_int64(0) : 0;
}

// Changing where temporary data lives deletes every temporary table, so it is done only for a
// database in a file, outside any transaction, while the temporary schema is empty.
bool can_move_temp_store(sqlite::Connection& connection) {
    sqlite::Statement main_file =
        connection.prepare("SELECT file FROM pragma_database_list WHERE name = 'main'");
    if (!main_file.step() || main_file.column_text(0).empty() || !connection.autocommit()) {
        return false;
    }
    sqlite::Statement temp_objects = connection.prepare("SELECT count(*) FROM temp.sqlite_master");
    return temp_objects.step() && temp_objects.column_int64(0) == 0;
}

// The connection set up for sorting one whole column, and set back as it was however the build
// ends. SQLite's sorter may use helper threads (the import's other thread is idle by now), keeps
// runs of up to the page cache's size in memory, one per helper thread (smaller runs sort faster
// and bound memory), and for a database in a file sends its overflow to temporary files rather
// than memory, so that memory use does not grow with the size of the sheet.
class SortSettings {
public:
    explicit SortSettings(sqlite::Connection& connection)
        : connection_(connection), threads_(pragma_value(connection, "threads")),
          temp_store_(pragma_value(connection, "temp_store")),
          cache_size_(pragma_value(connection, "cache_size")),
          spill_to_disk_(can_move_temp_store(connection)) {
        const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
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

// Lets the index build of a sheet closed meanwhile stop part-way: one index over millions of rows
// takes seconds, and the window is told within one. SQLite asks between virtual machine steps;
// the build then fails as interrupted and is rolled back. Set only for the one statement.
class CancelWatch {
public:
    CancelWatch(sqlite::Connection& connection, const std::atomic<bool>& cancel)
        : handle_(connection.handle()) {
        sqlite3_progress_handler(handle_, kSteps, &CancelWatch::asked,
                                 const_cast<std::atomic<bool>*>(&cancel));
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;
    ~CancelWatch() { sqlite3_progress_handler(handle_, 0, nullptr, nullptr); }

private:
    static constexpr int kSteps = 10000;
    static int asked(void* cancel) {
        return static_cast<const std::atomic<bool>*>(cancel)->load(std::memory_order_relaxed) ? 1
                                                                                              : 0;
    }
    sqlite3* handle_;
};

} // namespace

void start_sheet_table(const DbManager& db, const std::string& table) {
    // The batch may change the journal mode, which SQLite refuses beside a pending statement.
    auto locked = db.lock_alone();
    locked->execute_batch(kConfigurationBatch);
    for (const std::string& sql : create_table_statements(table)) {
        locked->run(sql);
    }
}

void build_companion_indexes(const DbManager& db, const std::string& table,
                             const std::vector<std::string>& columns,
                             const std::atomic<bool>& cancel) {
    for (const std::string& column : columns) {
        stop_if_cancelled(cancel);
        auto locked = db.lock_after_commands();
        SortSettings sorting(locked.connection());
        try {
            CancelWatch watch(locked.connection(), cancel);
            locked->run(companion_index_statement(table, column));
        } catch (const sqlite::SqliteError&) {
            // Stopped by the watch: the cancel, not the interruption, is what happened.
            stop_if_cancelled(cancel);
            throw;
        }
    }
}

void end_cancelled_filling(const DbManager& db, const std::string& table, std::string_view kind,
                           FillingClaim& claim, EventSink& events) {
    try {
        // SQLite refuses the DROP beside a console statement paused between its rows.
        auto locked = db.lock_alone();
        locked->run(drop_table_statement(table));
    } catch (const std::exception&) {
        // The table could not be dropped (the database is gone, say): it is left to the window,
        // which no longer lists it; the cancel itself stands.
    }
    claim.release();
    events.emit("emit-cancelled", {{"table", table}, {"kind", kind}});
}

} // namespace tabvista
