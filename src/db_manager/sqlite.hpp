// A small RAII layer over the SQLite C API.
//
// Every result code goes through one funnel, check(), which turns a failure into a SqliteError
// carrying SQLite's own message ("no such table: T1"). Connections and statements close in their
// destructors, which never throw. Nothing here locks: callers hold the connection lock of
// DbManager for as long as they use a Connection or anything prepared on it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_backup;

namespace tabvista::sqlite {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& message, int system_errno = 0)
        : std::runtime_error(message), code_(code), system_errno_(system_errno) {}
    int code() const noexcept { return code_; }
    // The errno of the system call behind an I/O failure (EFBIG for a file past the size limit),
    // or 0 when none is known.
    int system_errno() const noexcept { return system_errno_; }

private:
    int code_;
    int system_errno_;
};

// Throws SqliteError when rc is a failure code; the message is SQLite's error text for the
// connection when it has one for this failure, otherwise the generic text for the code.
void check(sqlite3* db, int rc);

// Storage class of a result column value, mirroring SQLITE_INTEGER … SQLITE_NULL.
enum class ValueType { Integer, Real, Text, Blob, Null };

std::string_view value_type_name(ValueType type);

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // An empty text (only white space or comments) prepares to no statement at all.
    bool empty() const noexcept { return stmt_ == nullptr; }

    // Parameters are numbered from 1, as in SQLite.
    void bind(int index, std::string_view text);
    // Binds text that stays valid and unchanged until the statement is reset: no copy is made.
    void bind_static(int index, std::string_view text);
    void bind(int index, double value);
    void bind(int index, std::int64_t value);
    void bind_null(int index);

    // Runs one step: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to completion and refuses a statement that produces rows.
    void run_without_rows();
    // Makes the statement ready to run again; bindings stay until replaced.
    void reset();

    int parameter_count() const noexcept;
    int column_count() const noexcept;
    // True when the statement cannot change the database (a SELECT, say).
    bool read_only() const noexcept;
    std::string column_name(int column) const;
    ValueType column_type(int column) const noexcept;
    std::int64_t column_int64(int column) const noexcept;
    double column_double(int column) const noexcept;
    // The bytes of a TEXT (or BLOB) value; valid until the next step, reset or type conversion.
    std::string_view column_text(int column) const noexcept;
    std::string_view column_blob(int column) const noexcept;

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
public:
    // Opens read-write, creating the file when missing, without SQLite's own mutex (the
    // connection lock serialises all use), with extended result codes and a busy timeout of
    // 5000 ms. Throws SqliteError when the database cannot be opened. URI names are not asked
    // for, but an SQLite built with URIs on (as the system's is) still reads a name starting
    // with "file:" as one: a caller passing a path from outside must refuse those.
    static Connection open(const std::string& target);

    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const noexcept { return db_; }

    // Makes the statement running on the connection stop with SQLITE_INTERRUPT as soon as it
    // can; a no-op when none runs. The one member another thread may call while the connection
    // is in use, as long as the connection stays open meanwhile.
    void interrupt() const noexcept;

    // Runs a text of any number of statements (used for fixed batches written by us only).
    void execute_batch(const std::string& sql);
    // Prepares the first statement of the text; the rest is left alone.
    Statement prepare(std::string_view sql);
    // Prepares exactly one statement: any further statement in the text is refused, and so is a
    // statement with parameters, since user-supplied SQL arrives without values to bind, and a
    // text holding a NUL (see check_no_nul). Empty statements before it (";;") are skipped.
    Statement prepare_single(std::string_view sql);
    // Runs one statement that we wrote ourselves and that produces no rows.
    void run(std::string_view sql);

    // False while a transaction is open on the connection.
    bool autocommit() const noexcept;
    // Total rows changed on this connection so far (inserts, updates, deletes).
    std::int64_t total_changes() const noexcept;
    // Changes whenever another connection commits to the same database file.
    std::int64_t data_version();
    int sql_length_limit() const noexcept;

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// A copy of one connection's "main" database into another's, made some pages at a time, so that
// the source can be used between steps. A change to the source made through the source
// connection between steps is copied too: SQLite updates the copy (or, for a source in memory,
// starts it again from the first page).
class Backup {
public:
    // Throws the target's error text when the copy cannot start.
    Backup(Connection& source, Connection& target);
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    // Gives up a copy that did not complete; the target is left incomplete.
    ~Backup();

    // Copies up to `pages` more pages; true once every page is copied. Throws on failure (busy
    // and locked included: the copy is then incomplete).
    bool step(int pages);
    // Pages copied so far of the current pass: it goes back to 0 when the copy starts again.
    int copied() const noexcept;
    // Pages still to copy, as of the last step.
    int remaining() const noexcept;
    // Ends a complete copy; throws the target's error text when that fails.
    void finish();

private:
    Connection& target_;
    sqlite3_backup* backup_ = nullptr;
};

// A savepoint: all statements run inside it take effect together or not at all. Unlike BEGIN it
// also nests inside a transaction that a console statement may have left open.
class Savepoint {
public:
    Savepoint(Connection& connection, std::string name);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    // Rolls back unless release() succeeded.
    ~Savepoint();
    void release();

private:
    Connection& connection_;
    std::string name_;
    bool open_ = true;
};

// While alive, the connection runs only what the grid's edit statements do: reading, and
// inserting, updating and deleting rows of tables of its main database other than SQLite's own
// (sqlite_master, sqlite_sequence, …). Everything else fails with SQLITE_AUTH: controlling
// transactions or savepoints, PRAGMA (writable_schema would let a statement rewrite the schema),
// ATTACH and VACUUM (which write any file), creating, dropping or altering anything, writing
// another database's tables. It judges what SQLite parsed, so leading semicolons, comments or odd
// spacing cannot slip a statement past it; most refusals come at preparation, the few checks
// SQLite makes while running (VACUUM, a pragma read as a table) at the first step. Our own
// Savepoint must be opened before it and released after it.
class RowChangesOnly {
public:
    explicit RowChangesOnly(Connection& connection);
    RowChangesOnly(const RowChangesOnly&) = delete;
    RowChangesOnly& operator=(const RowChangesOnly&) = delete;
    ~RowChangesOnly();

    enum class Refusal { None, TransactionControl, Other };
    // What was refused first since construction.
    Refusal refusal() const noexcept { return refusal_; }
    // For Refusal::Other, what the statement tried, in words: "run PRAGMA writable_schema",
    // "change main.sqlite_master", "attach a database file (ATTACH or VACUUM)", ….
    const std::string& refused_act() const noexcept { return act_; }

private:
    static int authorize(void* self, int action, const char* first, const char*,
                         const char* database, const char*);
    int refuse(Refusal refusal, std::string act);

    Connection& connection_;
    Refusal refusal_ = Refusal::None;
    std::string act_;
};

// Whether a failure is of writing or reading the database's files (disk full, past the file-size
// limit, an I/O error): the files may then hold part of a write.
bool is_io_failure(const SqliteError& error) noexcept;

// Opens the database file at `path` and reads its header once, which makes SQLite roll back a
// journal left behind by a write that failed part-way: the file gets back its bytes from before
// that write, and the journal goes. Failures are not reported: the journal then stays for the
// next opener to roll back.
void roll_back_failed_write(const std::string& path) noexcept;

// Throws unless SQLite would read the whole text: it stops at the first NUL byte, so
// "DELETE FROM t\0 WHERE x = 3" would run as "DELETE FROM t".
void check_no_nul(std::string_view sql);

} // namespace tabvista::sqlite
