// DbManager: the one SQLite connection of the process and the one lock that guards it.
//
// The connection lives in a cell behind a shared pointer. Command handlers borrow the manager;
// every worker thread gets its own copy (copying shares the cell), so the cell lives as long as
// its last holder. A mode switch replaces the connection inside the cell, so every holder reaches
// the new database the next time it takes the lock. Nothing — statement, transaction — may be
// kept across a release of the lock.
#pragma once

#include "db_manager/companion_facts.hpp"
#include "db_manager/sheet_cache.hpp"
#include "db_manager/sqlite.hpp"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tabvista {

struct ConnectionCell {
    std::mutex lock;
    // Commands waiting for the lock. A background worker lets them in before its next unit of
    // work: a mutex hands itself to whoever asks first after a release, and a worker that asks
    // again at once would keep the window's requests waiting for seconds.
    std::atomic<int> waiting_commands{0};
    sqlite::Connection connection;
    // True while a reading console statement is left pending on the connection so that commands
    // can run between its rows (guarded by `lock`). SQLite lets other statements run beside it,
    // but not a DROP, a change of journal mode or closing the connection: that work waits on
    // `console_ended` until the statement has ended.
    bool console_pending = false;
    std::condition_variable console_ended;
    // Facts derived from sheet tables, valid only until the next unit of work that may write.
    SheetCache cache;
    // Which companions hold values: kept across writes, which it follows itself.
    CompanionFacts companions;
    // Held for a whole mode switch, which gives the connection's lock away between its steps.
    std::mutex switching;
};

// Orders table names as SQLite tells them apart: ASCII letters without regard to case, every
// other byte as it is. "Tabc" and "TABC" name one table, so a claim on one must hold the other.
struct SqlNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Tables a worker (import, blank sheet) is still filling, with their own lock: asking must never
// wait for the connection, which a worker may hold for a long batch.
struct FillingTables {
    struct Entry {
        // Counted, so that a release frees only its own claim should a name ever be claimed
        // twice.
        int count = 0;
        // Set when the window closes the sheet; the workers filling it read it between units of
        // work without taking any lock.
        std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    };
    std::mutex lock;
    std::map<std::string, Entry, SqlNameLess> entries;
};

// Marks a table as being filled from the command that starts its worker until release() or
// destruction. While it is marked, renaming or removing it is refused: the worker would go on
// writing under the old name and fail, leaving a table with part of its rows.
class FillingClaim {
public:
    FillingClaim() = default;
    FillingClaim(FillingClaim&& other) noexcept;
    FillingClaim& operator=(FillingClaim&& other) noexcept;
    FillingClaim(const FillingClaim&) = delete;
    FillingClaim& operator=(const FillingClaim&) = delete;
    ~FillingClaim() { release(); }

    void release() noexcept;
    // Whether the sheet was closed while it was being filled (DbManager::cancel_filling). A
    // claim made without the manager is never cancelled.
    bool cancelled() const noexcept { return cancel_->load(std::memory_order_relaxed); }
    // The flag behind cancelled(), for the worker's other thread.
    std::shared_ptr<const std::atomic<bool>> cancel_flag() const noexcept { return cancel_; }
    // Ends the claim, unless a cancel came first: then the claim is kept (so that nothing can
    // take the name meanwhile) and the caller drops the table before release(). Decided under
    // the claims' lock, so a cancel answered true is never followed by a finished sheet.
    bool release_unless_cancelled() noexcept;

private:
    friend class DbManager;
    // Ends the claim; with `keep_if_cancelled` keeps it instead when a cancel came, and says so.
    bool end(bool keep_if_cancelled) noexcept;
    FillingClaim(std::shared_ptr<FillingTables> tables, std::string table,
                 std::shared_ptr<std::atomic<bool>> cancel)
        : tables_(std::move(tables)), table_(std::move(table)), cancel_(std::move(cancel)) {}

    std::shared_ptr<FillingTables> tables_;
    std::string table_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
};

// The console statement now running on the connection, if any. Its own small lock, never the
// connection's: the request to stop a statement must get through while the statement holds that.
struct ConsoleRunState {
    std::mutex lock;
    // A console statement has started and not ended.
    bool active = false;
    // The connection it holds now; null while it has given the connection to other commands.
    sqlite::Connection* running = nullptr;
    // A stop was asked for during this run: one asked while the statement had given the
    // connection away is delivered when it takes the connection back.
    bool stop_requested = false;
};

// Marks the console's statement as running on a locked connection until destruction, so that
// DbManager::interrupt_console can stop it and nothing else.
class ConsoleRun {
public:
    ConsoleRun(const ConsoleRun&) = delete;
    ConsoleRun& operator=(const ConsoleRun&) = delete;
    ~ConsoleRun();

private:
    friend class DbManager;
    ConsoleRun(std::shared_ptr<ConsoleRunState> state, ConnectionCell& cell);
    std::shared_ptr<ConsoleRunState> state_;
    ConnectionCell* cell_;
};

// Exclusive use of the connection between construction and destruction.
class LockedConnection {
public:
    sqlite::Connection& connection() noexcept { return cell_->connection; }
    SheetCache& cache() noexcept { return cell_->cache; }
    CompanionFacts& companions() noexcept { return cell_->companions; }
    sqlite::Connection* operator->() noexcept { return &cell_->connection; }

private:
    friend class DbManager;
    explicit LockedConnection(ConnectionCell& cell) : guard_(cell.lock), cell_(&cell) {}
    std::unique_lock<std::mutex> guard_;
    ConnectionCell* cell_;
};

class DbManager {
public:
    // A new, empty in-memory database. Throws sqlite::SqliteError when it cannot be opened.
    static DbManager create_in_memory();

    // Takes the lock for work that may change the database: every cached fact is dropped first.
    LockedConnection lock() const;
    // Takes the lock for work that only reads sheets (paging, column lists) and may use the cache.
    LockedConnection lock_for_reading() const;
    // lock() for a background worker's next unit of work (an import's batch, an index): first
    // lets the commands waiting for the lock have it, for at most a short while, so that the
    // window's pages come between the worker's units rather than after the whole import.
    LockedConnection lock_after_commands() const;
    // lock_for_reading() for a background worker's next unit of work that only reads (a block
    // of an export's rows): lets the waiting commands have the lock first, as
    // lock_after_commands() does, and keeps the cache.
    LockedConnection lock_for_reading_after_commands() const;
    // lock() for work that SQLite refuses, or that would be unsafe, beside a pending statement
    // (dropping a table, changing the journal mode, replacing the connection): when a reading
    // console statement is paused between rows, waits until it has ended.
    LockedConnection lock_alone() const;

    // "T" and 8 characters drawn uniformly from A–Z, a–z, 0–9 by an OS-seeded generator.
    static std::string new_table_name();

    // Marks `table` as being filled by a worker (see FillingClaim).
    FillingClaim claim_for_filling(std::string table) const;
    // Asks the workers filling `table` to stop and drop it; false when none is filling it.
    // Never waits for the connection.
    bool cancel_filling(std::string_view table) const;
    // True from such a cancel until the table is dropped and its claim released.
    bool filling_cancelled(std::string_view table) const;
    // Whether a worker is filling `table` now (any letter case); never waits for the connection.
    bool is_filling(std::string_view table) const;

    // Both refuse a table a worker is still filling, with std::runtime_error, before they take
    // the connection's lock; renaming also refuses a new name that such a table has.
    void remove_table(std::string_view table) const;
    void rename_table(std::string_view old_name, std::string_view new_name) const;
    // Moves the whole database into the file at `path` by an online backup, a few pages per
    // step; between steps the commands waiting for the connection use the database as it is.
    // The new connection is put in place, under the same hold of the lock as the last step, only
    // after it received the complete copy; on any failure the current connection stays in use,
    // untouched. Refuses (std::invalid_argument) a path that SQLite would not read as a plain
    // file name: empty, ":memory:", a "file:" URI, or one holding a NUL.
    void switch_to_file(const std::string& path) const;
    // The same move into a new in-memory database.
    void switch_to_memory() const;

    // Marks the console statement about to run on `locked` (see ConsoleRun). Keep the returned
    // mark no longer than the lock.
    ConsoleRun start_console_run(LockedConnection& locked) const;
    // True when commands are waiting for the connection.
    bool commands_waiting() const noexcept;
    // Between two rows of a reading console statement marked by `run`: gives the connection to
    // the commands waiting for it, leaving the statement pending, and takes it back once they
    // had their turn (or after a short while). Returns at once when a stop was asked for, so
    // that the next step fails as interrupted.
    void give_way_to_commands(LockedConnection& locked, ConsoleRun& run) const;
    // The same pause between two rows, for as long as `meanwhile` runs (work of the statement's
    // own that does not need the connection and may have to wait). When a stop was asked for,
    // `meanwhile` runs without the connection given away. Exceptions from it pass through, the
    // connection taken back first.
    void pause_console(LockedConnection& locked, ConsoleRun& run,
                       const std::function<void()>& meanwhile) const;
    // Stops the console statement running now; false when none runs. Callable from any thread
    // without waiting for the connection's lock: whatever else runs on the connection (an import,
    // a page for the window) is never stopped.
    bool interrupt_console() const;
    // True from the start of a console statement until it has ended, paused between rows or not.
    bool console_running() const;

private:
    LockedConnection lock_as_command() const;
    void switch_to(const std::string& target) const;
    // Lets the commands waiting for the connection have it, then takes it back as lock_alone()
    // would.
    void give_way_alone(LockedConnection& locked) const;
    explicit DbManager(std::shared_ptr<ConnectionCell> cell)
        : cell_(std::move(cell)), filling_(std::make_shared<FillingTables>()),
          console_(std::make_shared<ConsoleRunState>()) {}
    void refuse_if_filling(std::string_view table) const;

    std::shared_ptr<ConnectionCell> cell_;
    // Apart from the cell: it outlives mode switches and is never behind the connection's lock.
    std::shared_ptr<FillingTables> filling_;
    // Also apart from the cell: a statement is marked only while it holds the connection's lock,
    // so the connection it names cannot be replaced by a mode switch meanwhile.
    std::shared_ptr<ConsoleRunState> console_;
};

// The text of the batch that every import and blank-sheet creation runs on the connection first.
extern const std::string kConfigurationBatch;

} // namespace tabvista
