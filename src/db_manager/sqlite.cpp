/*
 * Wraps the SQLite C API so that failures become SqliteError and destructors give the handles
 * back. Connection::open returns a configured connection; prepare and prepare_single compile text
 * on it into a Statement, which is bound, stepped and then read column by column. A Statement
 * keeps the connection's raw pointer too, because the error text of a failed call lives there.
 * Backup, Savepoint and RowChangesOnly hold references to a Connection, which must outlive them
 * and not be moved from meanwhile. RowChangesOnly acts through a callback that SQLite runs while
 * compiling statements.
 */
#include "db_manager/sqlite.hpp"

#include <sqlite3.h>

#include <climits>
#include <utility>

namespace tabvista::sqlite {

namespace {

// How long SQLite keeps retrying a lock held by another connection before a call fails with
// SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;

// SQLite takes lengths as int and reads a negative one as "up to the first NUL". Without this test
// a text of 3,000,000,000 bytes would be passed as -1,294,967,296 and be read by that other rule.
int checked_length(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        throw SqliteError(SQLITE_TOOBIG, "string or blob too big");
    }
    return static_cast<int>(text.size());
}

} // namespace

// ROW and DONE are successes of sqlite3_step, so they pass like OK. A null db is accepted and
// leads to the generic text for the code.
void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
        return;
    }
    // The connection's message belongs to this failure only when its code matches; otherwise
    // (for example a misuse detected before SQLite recorded anything) describe the code itself.
    if (db != nullptr && sqlite3_extended_errcode(db) == rc) {
        throw SqliteError(rc, sqlite3_errmsg(db), sqlite3_system_errno(db));
    }
    throw SqliteError(rc, sqlite3_errstr(rc));
}

std::string_view value_type_name(ValueType type) {
    switch (type) {
    case ValueType::Integer:
        return "INTEGER";
    case ValueType::Real:
        return "REAL";
    case ValueType::Text:
        return "TEXT";
    case ValueType::Blob:
        return "BLOB";
    case ValueType::Null:
        return "NULL";
    }
    // Reached only by a value outside the enum. With no default label, a compiler can warn here
    // when an enumerator is added.
    return "UNKNOWN";
}

// ---- Statement -------------------------------------------------------------------------------

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

// The statement held so far is finalized before the other's is taken over. The self-assignment
// test matters: without it the object would finalize the very statement it is about to keep.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

namespace {
// A null pointer would bind NULL, but an empty text must stay an empty string.
const char* text_pointer(std::string_view text) {
    return text.data() != nullptr ? text.data() : "";
}
} // namespace

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's text may go away
// at once. A statement that has been stepped must be reset before it is bound again, otherwise
// SQLite answers SQLITE_MISUSE.
void Statement::bind(int index, std::string_view text) {
    check(db_, sqlite3_bind_text(stmt_, index, text_pointer(text), checked_length(text),
                                 SQLITE_TRANSIENT));
}

void Statement::bind_static(int index, std::string_view text) {
    check(db_,
          sqlite3_bind_text(stmt_, index, text_pointer(text), checked_length(text), SQLITE_STATIC));
}

void Statement::bind(int index, double value) {
    check(db_, sqlite3_bind_double(stmt_, index, value));
}

void Statement::bind(int index, std::int64_t value) {
    check(db_, sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind_null(int index) {
    check(db_, sqlite3_bind_null(stmt_, index));
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Throws for every failure code; the return below only completes the function.
    check(db_, rc);
    return false;
}

void Statement::run_without_rows() {
    // A text of only comments prepares to no statement and counts as done here; stepping the null
    // pointer would be reported as misuse.
    if (stmt_ == nullptr) {
        return;
    }
    // One step is enough: a statement that yields no rows runs to its end within a single
    // sqlite3_step.
    if (step()) {
        throw SqliteError(SQLITE_MISUSE, "the statement returned rows where none were expected");
    }
}

void Statement::reset() {
    // The result is dropped on purpose: sqlite3_reset repeats the error of the last step, which
    // step() has already thrown.
    sqlite3_reset(stmt_);
}

// SQLite gives the largest parameter index, not the number of placeholders: "SELECT ?5" counts as
// 5. Without a statement it is 0.
int Statement::parameter_count() const noexcept {
    return sqlite3_bind_parameter_count(stmt_);
}

bool Statement::read_only() const noexcept {
    return stmt_ != nullptr && sqlite3_stmt_readonly(stmt_) != 0;
}

void Connection::interrupt() const noexcept {
    if (db_ != nullptr) {
        sqlite3_interrupt(db_);
    }
}

int Statement::column_count() const noexcept {
    return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    if (name == nullptr) {
        throw SqliteError(SQLITE_NOMEM, "out of memory");
    }
    return name;
}

// Ask for the type before reading the value: once column_text or a similar call has converted it,
// SQLite leaves the reported type undefined.
ValueType Statement::column_type(int column) const noexcept {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return ValueType::Integer;
    case SQLITE_FLOAT:
        return ValueType::Real;
    case SQLITE_TEXT:
        return ValueType::Text;
    case SQLITE_BLOB:
        return ValueType::Blob;
    default:
        return ValueType::Null;
    }
}

std::int64_t Statement::column_int64(int column) const noexcept {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::column_double(int column) const noexcept {
    return sqlite3_column_double(stmt_, column);
}

std::string_view Statement::column_text(int column) const noexcept {
    const auto* text = sqlite3_column_text(stmt_, column);
    // The size must be asked for after the text. sqlite3_column_text may convert the value (the
    // integer 12 becomes "12"), and the byte count then belongs to the converted form. Taking the
    // count also keeps text after an embedded NUL.
    const int size = sqlite3_column_bytes(stmt_, column);
    // An SQL NULL gives an empty view, just as empty text does; column_type tells the two apart.
    if (text == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
}

std::string_view Statement::column_blob(int column) const noexcept {
    const void* blob = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    // SQLite returns a null pointer for a blob of length zero as well as for NULL.
    if (blob == nullptr) {
        return {};
    }
    return {static_cast<const char*>(blob), static_cast<std::size_t>(size)};
}

// ---- Connection ------------------------------------------------------------------------------

Connection Connection::open(const std::string& target) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(target.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 hands out a connection even on failure, carrying the message.
        std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // The message was copied first because its memory belongs to the connection closed here.
        // Closing a null pointer does nothing.
        sqlite3_close_v2(db);
        throw SqliteError(rc, message);
    }
    // From here on the handle has an owner, which closes it on every way out.
    Connection connection(db);
    // check() compares a result with the extended error code, so results must be extended too. A
    // broken UNIQUE constraint then returns 2067 on both sides; the plain code 19 would not match,
    // and the message naming the column would be lost.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A double-quoted name that matches no column must be an error, not silently a string
    // literal: every table and column name we write is double-quoted.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    // The _v2 close tolerates statements that are still alive: SQLite frees the connection once
    // the last of them is finalized, so a Statement may be destroyed after its Connection.
    sqlite3_close_v2(db_);
}

// Execution stops at the first failing statement. Those before it keep their effect unless the
// batch or the caller has opened a transaction.
void Connection::execute_batch(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // sqlite3_exec allocates its message, so it is copied and then freed before the throw.
        std::string text = message != nullptr ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw SqliteError(rc, text);
    }
}

Statement Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    check(db_, sqlite3_prepare_v2(db_, sql.data(), checked_length(sql), &stmt, nullptr));
    return Statement(db_, stmt);
}

Statement Connection::prepare_single(std::string_view sql) {
    check_no_nul(sql);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    check(db_, sqlite3_prepare_v2(db_, sql.data(), checked_length(sql), &stmt, &tail));
    // Takes ownership before the rest of the text is examined, so each throw below finalizes the
    // statement.
    Statement statement(db_, stmt);

    // Whatever follows must prepare to nothing: only white space, comments and empty statements.
    const char* end = sql.data() + sql.size();
    // For "SELECT 1; -- note" the tail " -- note" prepares to nothing and the loop ends. For
    // "SELECT 1; DELETE FROM t" the second round yields a statement and the text is refused. A
    // tail that does not compile is refused with the same message.
    while (tail != nullptr && tail < end) {
        sqlite3_stmt* extra = nullptr;
        const char* next = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &extra, &next);
        sqlite3_finalize(extra);
        if (rc != SQLITE_OK || extra != nullptr) {
            throw SqliteError(SQLITE_MISUSE,
                              "the text holds more than one SQL statement; only one is allowed");
        }
        // Without progress the loop would never end.
        if (next == tail) {
            break;
        }
        tail = next;
    }

    if (!statement.empty() && statement.parameter_count() > 0) {
        const int needed = statement.parameter_count();
        throw SqliteError(SQLITE_RANGE, "the statement needs " + std::to_string(needed) +
                                            " parameter" + (needed == 1 ? "" : "s") +
                                            " but none were given");
    }
    return statement;
}

void Connection::run(std::string_view sql) {
    prepare(sql).run_without_rows();
}

bool Connection::autocommit() const noexcept {
    // A SAVEPOINT outside a transaction opens one, so this is false inside an outermost Savepoint
    // as well.
    return sqlite3_get_autocommit(db_) != 0;
}

std::int64_t Connection::total_changes() const noexcept {
    return sqlite3_total_changes64(db_);
}

std::int64_t Connection::data_version() {
    // The pragma (unlike the file control) starts a read, which is when SQLite notices commits
    // made by other connections.
    Statement version = prepare("PRAGMA data_version");
    // The number means something only when compared with an earlier one from this same connection,
    // whose own commits leave it unchanged.
    version.step();
    return version.column_int64(0);
}

int Connection::sql_length_limit() const noexcept {
    // A new limit of -1 asks for the current value without changing it.
    return sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, -1);
}

// ---- Backup ----------------------------------------------------------------------------------

Backup::Backup(Connection& source, Connection& target) : target_(target) {
    backup_ = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (backup_ == nullptr) {
        // sqlite3_backup_init records its error in the target. Should the code there be a success
        // code, check() returns and the throw below still reports the failure.
        check(target.handle(), sqlite3_extended_errcode(target.handle()));
        throw SqliteError(SQLITE_ERROR, "the backup could not be started");
    }
}

Backup::~Backup() {
    if (backup_ != nullptr) {
        sqlite3_backup_finish(backup_);
    }
}

bool Backup::step(int pages) {
    // With 250 pages, step(100) gives false with 150 left, false with 50 left, then true. A
    // negative count copies everything that remains in one call.
    const int rc = sqlite3_backup_step(backup_, pages);
    if (rc == SQLITE_DONE) {
        return true;
    }
    if (rc == SQLITE_OK) {
        return false;
    }
    // Busy and locked leave a partial copy; anything but "done" or "more to come" fails it. The
    // failed writes were the target's, whose system error (a full disk, the file-size limit)
    // says why.
    throw SqliteError(rc, sqlite3_errstr(rc), sqlite3_system_errno(target_.handle()));
}

int Backup::copied() const noexcept {
    // Both figures are those of the last step and are 0 before the first. After finish() the
    // handle is gone, so neither may be asked for.
    return sqlite3_backup_pagecount(backup_) - sqlite3_backup_remaining(backup_);
}

int Backup::remaining() const noexcept {
    return sqlite3_backup_remaining(backup_);
}

void Backup::finish() {
    const int rc = sqlite3_backup_finish(backup_);
    // Cleared before check() can throw, so the destructor does not finish the same handle twice.
    // SQLite does not report an incomplete copy here: the caller must have seen step() return
    // true.
    backup_ = nullptr;
    check(target_.handle(), rc);
}

// ---- Savepoint -------------------------------------------------------------------------------

Savepoint::Savepoint(Connection& connection, std::string name)
    : connection_(connection), name_(std::move(name)) {
    connection_.run("SAVEPOINT \"" + name_ + "\"");
}

Savepoint::~Savepoint() {
    if (open_) {
        // Undo everything since the savepoint, then drop it; errors cannot be reported here.
        const std::string name = "\"" + name_ + "\"";
        // Calls sqlite3_exec directly because execute_batch would throw out of a destructor.
        // ROLLBACK TO leaves the savepoint on SQLite's stack, hence the RELEASE. If the rollback
        // fails, the batch stops there and RELEASE does not run.
        sqlite3_exec(connection_.handle(), ("ROLLBACK TO " + name + "; RELEASE " + name).c_str(),
                     nullptr, nullptr, nullptr);
    }
}

void Savepoint::release() {
    connection_.run("RELEASE \"" + name_ + "\"");
    // Set only after RELEASE succeeded. Releasing an outermost savepoint commits, which can fail;
    // run() then throws and the destructor still rolls back.
    open_ = false;
}

// ---- RowChangesOnly --------------------------------------------------------------------------

RowChangesOnly::RowChangesOnly(Connection& connection) : connection_(connection) {
    // SQLite keeps this object's address for the callback, so the object must stay where it is
    // until the destructor removes it.
    check(connection_.handle(), sqlite3_set_authorizer(connection_.handle(), &authorize, this));
}

RowChangesOnly::~RowChangesOnly() {
    // A connection has one authorizer, and this removes it instead of restoring an earlier one, so
    // two guards on one connection cannot be nested.
    sqlite3_set_authorizer(connection_.handle(), nullptr, nullptr);
}

namespace {

// A table of the main database that is not one of SQLite's own. Names starting with "sqlite_"
// in any letter case are reserved to SQLite: no table of ours can have one.
bool is_row_table(const char* table, const char* database) {
    if (table == nullptr || database == nullptr || std::string_view(database) != "main") {
        return false;
    }
    // Seven characters include the underscore: "SQLITE_Sequence" is refused, while "sqlitedata" is
    // an ordinary table.
    return sqlite3_strnicmp(table, "sqlite_", 7) != 0;
}

std::string qualified(const char* database, const char* table) {
    return std::string(database != nullptr ? database : "?") + "." +
           (table != nullptr ? table : "?");
}

} // namespace

// Keeps the first refusal only, so later ones do not overwrite the cause. SQLITE_DENY makes the
// whole statement fail; SQLITE_IGNORE would let it go on, with a column read as NULL, for example.
int RowChangesOnly::refuse(Refusal refusal, std::string act) {
    if (refusal_ == Refusal::None) {
        refusal_ = refusal;
        act_ = std::move(act);
    }
    return SQLITE_DENY;
}

int RowChangesOnly::authorize(void* self, int action, const char* first, const char*,
                              const char* database, const char*) {
    auto* guard = static_cast<RowChangesOnly*>(self);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        // Any column of the main database's tables may be read, SQLite's own included.
        if (database != nullptr && std::string_view(database) == "main") {
            return SQLITE_OK;
        }
        return guard->refuse(Refusal::Other, "read " + qualified(database, first));
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        if (is_row_table(first, database)) {
            return SQLITE_OK;
        }
        // CREATE, DROP and ANALYZE show themselves first as writes to the schema table.
        if (first != nullptr && (sqlite3_stricmp(first, "sqlite_master") == 0 ||
                                 sqlite3_stricmp(first, "sqlite_temp_master") == 0)) {
            return guard->refuse(Refusal::Other, "change the database's schema");
        }
        return guard->refuse(Refusal::Other, "change " + qualified(database, first));
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        return guard->refuse(Refusal::TransactionControl, "control transactions");
    case SQLITE_PRAGMA:
        return guard->refuse(Refusal::Other,
                             "run PRAGMA " + std::string(first != nullptr ? first : ""));
    case SQLITE_ATTACH:
        return guard->refuse(Refusal::Other, "attach a database file (ATTACH or VACUUM)");
    case SQLITE_DETACH:
        return guard->refuse(Refusal::Other, "detach a database");
    default:
        // CREATE, DROP, ALTER, REINDEX, ANALYZE and virtual tables.
        return guard->refuse(Refusal::Other, "change the database's schema");
    }
}

bool is_io_failure(const SqliteError& error) noexcept {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff is 10, SQLITE_IOERR.
    const int primary = error.code() & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL;
}

void roll_back_failed_write(const std::string& path) noexcept {
    try {
        Connection connection = Connection::open(path);
        // Opening alone does not read the database; this step does, and with it SQLite looks for a
        // journal to roll back. It does so only when no other connection holds a write lock on the
        // file. The value read is not needed.
        connection.prepare("PRAGMA schema_version").step();
    } catch (const std::exception&) {
    }
}

void check_no_nul(std::string_view sql) {
    // The position reported counts from 0: in "SELECT 1" followed by a NUL it is byte 8.
    const std::size_t nul = sql.find('\0');
    if (nul != std::string_view::npos) {
        throw SqliteError(SQLITE_MISUSE, "the SQL text holds a NUL character (at byte " +
                                             std::to_string(nul) +
                                             "); SQLite would ignore everything after it");
    }
}

} // namespace tabvista::sqlite
