#include "db_manager/db_manager.hpp"

#include "db_manager/sheet_layout.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace tabvista {

const std::string kConfigurationBatch = "PRAGMA journal_mode = WAL;\n"
                                        "PRAGMA synchronous = NORMAL;\n"
                                        "PRAGMA temp_store = MEMORY;\n"
                                        "PRAGMA cache_size = -64000;\n"
                                        "PRAGMA locking_mode = EXCLUSIVE;";

DbManager DbManager::create_in_memory() {
    auto cell = std::make_shared<ConnectionCell>();
    cell->connection = sqlite::Connection::open(":memory:");
    cell->companions.watch(cell->connection);
    return DbManager(std::move(cell));
}

LockedConnection DbManager::lock_as_command() const {
    cell_->waiting_commands.fetch_add(1, std::memory_order_relaxed);
    struct Arrived {
        std::atomic<int>& waiting;
        ~Arrived() { waiting.fetch_sub(1, std::memory_order_release); }
    } arrived{cell_->waiting_commands};
    return LockedConnection(*cell_);
}

LockedConnection DbManager::lock() const {
    LockedConnection locked = lock_as_command();
    locked.cache().clear();
    return locked;
}

namespace {

// Commands hold the lock for milliseconds; whoever gives way longer than this is facing a long
// statement or a stream of requests, and takes its turn anyway.
constexpr auto kLongestYield = std::chrono::milliseconds(100);

void wait_for_commands(const std::atomic<int>& waiting) {
    const auto give_up = std::chrono::steady_clock::now() + kLongestYield;
    while (waiting.load(std::memory_order_acquire) > 0 &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

LockedConnection DbManager::lock_after_commands() const {
    wait_for_commands(cell_->waiting_commands);
    LockedConnection locked(*cell_);
    locked.cache().clear();
    return locked;
}

LockedConnection DbManager::lock_for_reading_after_commands() const {
    wait_for_commands(cell_->waiting_commands);
    LockedConnection locked(*cell_);
    locked.cache().validate(locked->total_changes(), locked->data_version());
    return locked;
}

LockedConnection DbManager::lock_alone() const {
    LockedConnection locked = lock();
    cell_->console_ended.wait(locked.guard_, [this] { return !cell_->console_pending; });
    // Other commands may have run while this one waited.
    locked.cache().clear();
    return locked;
}

LockedConnection DbManager::lock_for_reading() const {
    LockedConnection locked = lock_as_command();
    locked.cache().validate(locked->total_changes(), locked->data_version());
    return locked;
}

bool SqlNameLess::operator()(std::string_view a, std::string_view b) const noexcept {
    const auto folded = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return folded(x) < folded(y); });
}

std::string DbManager::new_table_name() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // random_device reads the operating system's entropy source; drawing the top 6 bits of a
    // 32-bit number and redrawing 62 and 63 keeps every character equally likely.
    thread_local std::random_device entropy;
    std::string name = "T";
    while (name.size() < 9) {
        const std::uint32_t bits = static_cast<std::uint32_t>(entropy()) >> 26;
        if (bits < 62) {
            name.push_back(kAlphabet[bits]);
        }
    }
    return name;
}

FillingClaim::FillingClaim(FillingClaim&& other) noexcept
    : tables_(std::move(other.tables_)), table_(std::move(other.table_)), cancel_(other.cancel_) {}

FillingClaim& FillingClaim::operator=(FillingClaim&& other) noexcept {
    if (this != &other) {
        release();
        tables_ = std::move(other.tables_);
        table_ = std::move(other.table_);
        cancel_ = other.cancel_;
    }
    return *this;
}

bool FillingClaim::end(bool keep_if_cancelled) noexcept {
    if (!tables_) {
        return false;
    }
    {
        std::lock_guard guard(tables_->lock);
        if (keep_if_cancelled && cancelled()) {
            return true;
        }
        const auto found = tables_->entries.find(table_);
        if (found != tables_->entries.end() && --found->second.count == 0) {
            tables_->entries.erase(found);
        }
    }
    tables_.reset();
    return false;
}

void FillingClaim::release() noexcept {
    end(false);
}

bool FillingClaim::release_unless_cancelled() noexcept {
    return end(true);
}

FillingClaim DbManager::claim_for_filling(std::string table) const {
    std::lock_guard guard(filling_->lock);
    FillingTables::Entry& entry = filling_->entries[table];
    ++entry.count;
    return FillingClaim(filling_, std::move(table), entry.cancel);
}

bool DbManager::cancel_filling(std::string_view table) const {
    std::lock_guard guard(filling_->lock);
    const auto found = filling_->entries.find(table);
    if (found == filling_->entries.end()) {
        return false;
    }
    found->second.cancel->store(true, std::memory_order_relaxed);
    return true;
}

bool DbManager::filling_cancelled(std::string_view table) const {
    std::lock_guard guard(filling_->lock);
    const auto found = filling_->entries.find(table);
    return found != filling_->entries.end() &&
           found->second.cancel->load(std::memory_order_relaxed);
}

bool DbManager::is_filling(std::string_view table) const {
    std::lock_guard guard(filling_->lock);
    return filling_->entries.find(table) != filling_->entries.end();
}

void DbManager::refuse_if_filling(std::string_view table) const {
    if (is_filling(table)) {
        throw std::runtime_error("the sheet \"" + std::string(table) +
                                 "\" is still loading: it cannot be renamed or removed until its "
                                 "import or creation has ended");
    }
}

void DbManager::remove_table(std::string_view table) const {
    refuse_if_filling(table);
    auto locked = lock_alone();
    locked->prepare_single(drop_table_statement(table)).run_without_rows();
    locked.companions().forget_table(table);
}

void DbManager::rename_table(std::string_view old_name, std::string_view new_name) const {
    refuse_if_filling(old_name);
    // A worker whose table is not created yet would find the name taken and fail.
    refuse_if_filling(new_name);
    auto locked = lock();
    locked
        ->prepare_single("ALTER TABLE " + quote_identifier(old_name) + " RENAME TO " +
                         quote_identifier(new_name) + ";")
        .run_without_rows();
    locked.companions().rename_table(old_name, new_name);
}

void DbManager::switch_to_file(const std::string& path) const {
    // SQLite reads the path up to its first NUL, which would open a different file.
    if (path.find('\0') != std::string::npos) {
        throw std::invalid_argument("a database path must not contain a NUL character");
    }
    // SQLite gives an empty name a private temporary database, deleted when it closes.
    if (path.empty()) {
        throw std::invalid_argument("a database path must not be empty");
    }
    if (path == ":memory:") {
        throw std::invalid_argument(
            "a database path must name a file, not SQLite's in-memory database \":memory:\"");
    }
    // The system's SQLite is built to read every name starting with "file:" as a URI, whatever
    // the open flags say, and a URI may ask for memory (mode=memory) or other options.
    if (path.starts_with("file:")) {
        throw std::invalid_argument(
            "a database path must be a plain file path, not an SQLite URI starting with \"file:\"");
    }
    switch_to(path);
}

void DbManager::switch_to_memory() const {
    switch_to(":memory:");
}

ConsoleRun::ConsoleRun(std::shared_ptr<ConsoleRunState> state, ConnectionCell& cell)
    : state_(std::move(state)), cell_(&cell) {
    std::lock_guard guard(state_->lock);
    state_->active = true;
    state_->running = &cell.connection;
    state_->stop_requested = false;
}

ConsoleRun::~ConsoleRun() {
    {
        std::lock_guard guard(state_->lock);
        state_->active = false;
        state_->running = nullptr;
        state_->stop_requested = false;
    }
    // Still under the connection's lock: whoever waits for the run to end gets the connection
    // once the statement is finalized and the lock released.
    cell_->console_ended.notify_all();
}

ConsoleRun DbManager::start_console_run(LockedConnection& locked) const {
    return ConsoleRun(console_, *locked.cell_);
}

bool DbManager::commands_waiting() const noexcept {
    return cell_->waiting_commands.load(std::memory_order_acquire) > 0;
}

void DbManager::give_way_to_commands(LockedConnection& locked, ConsoleRun& run) const {
    {
        std::lock_guard guard(run.state_->lock);
        // The connection was interrupted already: the next step fails at once.
        if (run.state_->stop_requested) {
            return;
        }
    }
    pause_console(locked, run, [this] { wait_for_commands(cell_->waiting_commands); });
}

void DbManager::pause_console(LockedConnection& locked, ConsoleRun& run,
                              const std::function<void()>& meanwhile) const {
    ConsoleRunState& state = *run.state_;
    {
        std::unique_lock guard(state.lock);
        // The connection was interrupted already: the next step fails at once, and nothing must
        // come between.
        if (state.stop_requested) {
            guard.unlock();
            meanwhile();
            return;
        }
        // From now on a stop must not interrupt the connection: it would stop a command's
        // statement instead.
        state.running = nullptr;
    }
    cell_->console_pending = true;
    locked.guard_.unlock();
    struct TakeBack {
        const DbManager& db;
        LockedConnection& locked;
        ConsoleRunState& state;
        ~TakeBack() {
            locked.guard_.lock();
            db.cell_->console_pending = false;
            std::lock_guard guard(state.lock);
            state.running = &db.cell_->connection;
            if (state.stop_requested) {
                state.running->interrupt();
            }
        }
    } take_back{*this, locked, state};
    meanwhile();
}

bool DbManager::interrupt_console() const {
    std::lock_guard guard(console_->lock);
    if (!console_->active) {
        return false;
    }
    console_->stop_requested = true;
    if (console_->running != nullptr) {
        console_->running->interrupt();
    }
    return true;
}

bool DbManager::console_running() const {
    std::lock_guard guard(console_->lock);
    return console_->active;
}

namespace {

// Pages copied per backup step: a few milliseconds of work, so that a command arriving meanwhile
// waits no longer than that.
constexpr int kBackupPages = 1024;
// Writes to a database in memory start its copy again; once they have done so this often, the
// copy is finished in one hold of the lock rather than chasing them.
constexpr int kMaxBackupRestarts = 3;

std::string pragma_text(sqlite::Connection& connection, const std::string& name) {
    sqlite::Statement pragma = connection.prepare("PRAGMA " + name);
    return pragma.step() ? std::string(pragma.column_text(0)) : std::string();
}

// Asks the system to write what it holds of the file to the disk. Only to shorten a later sync
// by SQLite, which reports any failure itself: this one's own failure changes nothing.
void flush_to_disk(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void DbManager::switch_to(const std::string& target) const {
    std::lock_guard one_at_a_time(cell_->switching);
    sqlite::Connection fresh = sqlite::Connection::open(target);
    const bool into_file = target != ":memory:";
    const std::string synchronous = pragma_text(fresh, "synchronous");
    bool unsynced = false;
    // Closing the connection under a pending console statement would leave it dangling, and the
    // copy reads the whole database: no console statement is left pending while it holds the lock.
    auto locked = lock_alone();
    try {
        sqlite::Backup backup(locked.connection(), fresh);
        int restarts = 0;
        int copied = 0;
        while (!backup.step(kBackupPages)) {
            // Without a restart every step copies pages the one before did not.
            if (backup.copied() <= copied) {
                ++restarts;
            }
            copied = backup.copied();
            // A file's copy is written without waiting for the disk until its last step, and
            // reaches the disk just before, outside the lock: the last step's commit, which waits
            // for the disk as ever, then waits for its own pages only, not for the whole database.
            const bool giving_way = restarts < kMaxBackupRestarts;
            if (into_file && giving_way && !unsynced && backup.remaining() > kBackupPages) {
                fresh.execute_batch("PRAGMA synchronous = OFF");
                unsynced = true;
            } else if (unsynced && (!giving_way || backup.remaining() <= kBackupPages)) {
                if (giving_way) {
                    locked.guard_.unlock();
                    flush_to_disk(target);
                    locked.guard_.lock();
                    cell_->console_ended.wait(locked.guard_,
                                              [this] { return !cell_->console_pending; });
                    locked.cache().clear();
                }
                fresh.execute_batch("PRAGMA synchronous = " + synchronous);
                unsynced = false;
                continue;
            }
            // The copy is made a step at a time, and the commands waiting meanwhile (pages, edits)
            // use the database between steps, as it is until the copy is complete.
            if (giving_way && commands_waiting()) {
                give_way_alone(locked);
            }
        }
        backup.finish();
    } catch (const sqlite::SqliteError& error) {
        // A copy that stopped part-way (disk full, past the file-size limit) has overwritten
        // part of the target, its old pages kept in a journal: put them back now rather than
        // leave a changed file and a journal beside it until something opens it again.
        if (is_io_failure(error) && into_file) {
            fresh = sqlite::Connection();
            sqlite::roll_back_failed_write(target);
        }
        throw;
    }
    cell_->companions.watch(fresh);
    // Only a complete copy gets here; the old connection closes as it is replaced.
    locked.connection() = std::move(fresh);
}

void DbManager::give_way_alone(LockedConnection& locked) const {
    locked.guard_.unlock();
    wait_for_commands(cell_->waiting_commands);
    locked.guard_.lock();
    cell_->console_ended.wait(locked.guard_, [this] { return !cell_->console_pending; });
    locked.cache().clear();
}

} // namespace tabvista
