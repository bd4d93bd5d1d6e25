/*
 * Keeps the rows of console statements as text in one temporary SQLite database, a table for each
 * result, and reads them back a page at a time, in the statement's order or sorted by a column. A
 * writer takes its turn with begin_writing, passes batches to append, closes the result with
 * finish, fail or forget, and gives the turn back with end_writing. The store and the entries
 * describing its tables are used together under lock_; the writer's turn has a lock of its own, so
 * waiting for it does not hold up readers.
 */
#include "invoke/console_results.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/json_text.hpp"

#include <sqlite3.h>

#include <bit>
#include <stdexcept>

namespace tabvista {

namespace {

// The store's pages beyond this stay in its file: a result of any size costs the process at most
// about this much (and a sort about as much again while it runs).
const std::string kStoreSettings = "PRAGMA cache_size = -8000;\n"
                                   "PRAGMA journal_mode = OFF;\n"
                                   "PRAGMA synchronous = OFF;\n"
                                   "PRAGMA temp_store = FILE;";

// Compares plain char values, so the bytes of a multibyte UTF-8 character, negative where char is
// signed, are simply not digits.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The most significant byte goes first, which makes bytewise comparison agree with numeric order:
// 258 in 4 bytes becomes 00 00 01 02 and sorts after 255, 00 00 00 FF.
void append_big_endian(std::string& out, std::uint64_t value, int bytes) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// Class bytes: they order empty cells, numbers and other text before anything within a class.
constexpr char kEmpty = '\x00';
constexpr char kNumber = '\x01';
constexpr char kText = '\x02';
// A run of digits sits where the digits themselves sit among the characters.
constexpr char kDigits = '0';

} // namespace

// Builds a blob whose bytewise order is the sort order, so that SQLite can sort by it without a
// collation. The first byte is the class; what follows is compared only between keys of the same
// class.
std::string console_sort_key(std::string_view text) {
    std::string key;
    if (text.empty()) {
        key.push_back(kEmpty);
        return key;
    }
    // Texts that read as the same number get the same key, however they are spelled; the rowid in
    // the ORDER BY of rows_json then decides between them.
    if (const auto number = numeric_value(text)) {
        key.push_back(kNumber);
        // IEEE doubles compare as unsigned integers once positive ones have the sign bit set
        // and negative ones have every bit flipped; -0 sorts as 0.
        auto bits = std::bit_cast<std::uint64_t>(*number == 0 ? 0.0 : *number);
        // For example -2 (C000...) becomes 3FFF..., -1 (BFF0...) becomes 400F... and 1 (3FF0...)
        // becomes BFF0..., which is their numeric order.
        bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
        append_big_endian(key, bits, 8);
        return key;
    }
    key.push_back(kText);
    // Exact for text without digits: class byte, folded text, zero byte and the text again. Each
    // run of digits adds five bytes less its leading zeros, and the string grows if that exceeds
    // the reserve.
    key.reserve(text.size() * 2 + 2);
    for (std::size_t at = 0; at < text.size();) {
        if (!is_digit(text[at])) {
            const char c = text[at++];
            // UTF-8 keeps code point order byte by byte; only A-Z are folded.
            key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && is_digit(text[end])) {
            ++end;
        }
        // Leading zeros do not count towards the number: "007" is keyed as "7", and a run of zeros
        // alone has length 0 and sorts before every other run.
        std::size_t first = at;
        while (first < end && text[first] == '0') {
            ++first;
        }
        // The number of significant digits first: a longer run is the larger number.
        key.push_back(kDigits);
        // "x9" gives length 1 and "x10" length 2, so x9 comes first although '9' is greater than
        // '1'.
        append_big_endian(key, end - first, 4);
        key.append(text.substr(first, end - first));
        at = end;
    }
    // Texts equal but for case or leading zeros keep one order, by their own bytes.
    key.push_back('\x00');
    // The zero byte before this copy ranks below every other byte, so "ab" comes before "abc".
    // Between "A" and "a", equal up to here, the copy puts "A" first.
    key.append(text);
    return key;
}

namespace {

// The text is asked for before its size, because sqlite3_value_text may convert the value and
// sqlite3_value_bytes then measures the converted form.
void sort_key_function(sqlite3_context* context, int, sqlite3_value** values) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const int size = sqlite3_value_bytes(values[0]);
    const std::string key =
        console_sort_key(text == nullptr ? std::string_view() : std::string_view(text, size));
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs since `key` ends with this
    // call.
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

std::string result_table(std::uint64_t id) {
    return "\"r" + std::to_string(id) + "\"";
}

// Columns are named by position because a statement's own names may repeat, as in "SELECT a, a",
// and CREATE TABLE refuses duplicates.
std::string column_name(int column) {
    return "c" + std::to_string(column);
}

// The rows of a result in one sorted order: row number in that order → row of the result.
std::string order_table(std::uint64_t id, ResultSort sort) {
    // Result 7 sorted by column 2 gives "r7_2_a" ascending and "r7_2_d" descending, so both orders
    // can exist side by side.
    return "\"r" + std::to_string(id) + "_" + std::to_string(sort.column) +
           (sort.descending ? "_d\"" : "_a\"");
}

std::string missing_result(std::uint64_t id) {
    return "there is no console result " + std::to_string(id) + " (it was dropped)";
}

} // namespace

// Opens the store at first use, and again after close_if_empty has closed it. The caller holds
// lock_.
sqlite::Connection& ConsoleResults::store() {
    if (store_.handle() == nullptr) {
        // An empty name gives a private database in a temporary file, deleted when it closes.
        sqlite::Connection fresh = sqlite::Connection::open("");
        fresh.execute_batch(kStoreSettings);
        // SQL functions belong to a connection, so each newly opened store has to register this
        // one before rows_json can sort.
        sqlite::check(fresh.handle(),
                      sqlite3_create_function_v2(fresh.handle(), "console_sort_key", 1,
                                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                 &sort_key_function, nullptr, nullptr, nullptr));
        // Kept only once settings and function are in place: if either throws, store_ stays closed
        // and the next call starts afresh.
        store_ = std::move(fresh);
    }
    return store_;
}

// Stores one batch, its cells given row after row. An id without an entry gets its table here even
// when `cells` is empty, so a statement that gave no rows still has a result to show. Busy means
// that nothing was stored, and the caller may pass the same cells again.
ConsoleResults::Append ConsoleResults::append(std::uint64_t id, const Shape& shape,
                                              const std::vector<std::string>& cells, bool wait) {
    std::unique_lock guard(lock_, std::defer_lock);
    if (wait) {
        guard.lock();
    } else if (!guard.try_lock()) {
        return Append::Busy;
    }
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        // drop_all raises this bound, so a result it dropped does not come back with its writer's
        // next batch. With the bound at 5, id 4 is refused and id 5 gets a table.
        if (id < dropped_before_) {
            return Append::Dropped;
        }
        // The columns are declared without a type, so SQLite converts nothing: "007" stays "007".
        std::string sql = "CREATE TABLE " + result_table(id) + " (";
        for (std::size_t c = 0; c < shape.names.size(); ++c) {
            sql += (c > 0 ? ", " : "") + column_name(static_cast<int>(c));
        }
        // A statement without result columns still has a result: no rows, no columns.
        sql += shape.names.empty() ? "c)" : ")";
        // The table comes before the entry, so a CREATE TABLE that throws leaves no entry without
        // a table.
        store().run(sql);
        Entry entry;
        entry.columns = static_cast<int>(shape.names.size());
        entry.reading = shape.reading;
        found = entries_.emplace(id, std::move(entry)).first;
    }
    Entry& entry = found->second;
    // Also keeps a result without columns away from the division below.
    if (entry.columns == 0 || cells.empty()) {
        return Append::Stored;
    }
    sqlite::Connection& connection = store();
    std::string sql = "INSERT INTO " + result_table(id) + " VALUES (";
    for (int c = 0; c < entry.columns; ++c) {
        sql += c > 0 ? ",?" : "?";
    }
    sql += ")";
    sqlite::Statement insert = connection.prepare(sql);
    // The batch must hold whole rows: 12 cells in 3 columns are 4 rows.
    const std::size_t rows = cells.size() / static_cast<std::size_t>(entry.columns);
    connection.run("BEGIN");
    try {
        // Inserted in the statement's order, the rows get the rowids 1, 2, 3 and so on. rows_json
        // turns an offset into a rowid on the strength of that.
        for (std::size_t row = 0; row < rows; ++row) {
            for (int c = 0; c < entry.columns; ++c) {
                // Parameters count from 1, cells from 0: with 3 columns, row 2 takes its column 1
                // from cells[7].
                insert.bind_static(c + 1, cells[row * entry.columns + c]);
            }
            insert.step();
            insert.reset();
        }
        connection.run("COMMIT");
    } catch (...) {
        sqlite3_exec(connection.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Counted only after COMMIT, so that readers are never told of rows from a batch that failed.
    entry.rows += rows;
    return Append::Stored;
}

// Marks the result complete, which allows rows_json to sort it. An id dropped meanwhile is
// ignored.
void ConsoleResults::finish(std::uint64_t id) {
    std::lock_guard guard(lock_);
    if (const auto found = entries_.find(id); found != entries_.end()) {
        found->second.done = true;
    }
}

// Replaces the rows by the message: the entry stays, so that rows_json can tell why the statement
// ended.
void ConsoleResults::fail(std::uint64_t id, const std::string& message) {
    std::lock_guard guard(lock_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    // Has to precede the reset of the entry, whose `orders` name the sorted tables to drop.
    drop_tables(id, found->second);
    found->second = Entry{};
    found->second.done = true;
    found->second.error = message;
}

// Leaves no trace, unlike fail: ResultWriter calls it when the command has not answered yet and
// its failure is reported there instead.
void ConsoleResults::forget(std::uint64_t id) {
    std::lock_guard guard(lock_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    drop_tables(id, found->second);
    entries_.erase(found);
    close_if_empty();
}

void ConsoleResults::drop_tables(std::uint64_t id, const Entry& entry) {
    // Looks at store_ directly, since store() would open a new database only to drop tables from
    // it.
    if (store_.handle() == nullptr) {
        return;
    }
    // Best effort: a table that cannot be dropped only costs room in a file deleted at the end.
    for (const auto& [column, descending] : entry.orders) {
        sqlite3_exec(store_.handle(),
                     ("DROP TABLE IF EXISTS " + order_table(id, {column, descending})).c_str(),
                     nullptr, nullptr, nullptr);
    }
    sqlite3_exec(store_.handle(), ("DROP TABLE IF EXISTS " + result_table(id)).c_str(), nullptr,
                 nullptr, nullptr);
}

// Closing the connection deletes its temporary file and gives the disk space back. An entry that
// holds only an error still keeps the store open.
void ConsoleResults::close_if_empty() {
    if (entries_.empty()) {
        store_ = sqlite::Connection();
    }
}

// Answers one page together with the result's row count and state, so that a caller can follow a
// statement still running. `ids` runs parallel to `data` and holds each row's place in the
// statement's order, counted from 1, also when the page is sorted.
std::string ConsoleResults::rows_json(std::uint64_t id, std::uint64_t offset, std::uint64_t limit,
                                      std::optional<ResultSort> sort) {
    std::lock_guard guard(lock_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        throw std::runtime_error(missing_result(id));
    }
    Entry& entry = found->second;
    std::string out = "{\"rows\":";
    json_text::append_integer(out, static_cast<std::int64_t>(entry.rows));
    out += entry.done ? ",\"done\":true,\"error\":" : ",\"done\":false,\"error\":";
    if (entry.error) {
        json_text::append_string(out, *entry.error);
    } else {
        out += "null";
    }
    // With 100 rows, offset 90 and limit 20 this is 10. The offset is tested first because the
    // unsigned subtraction would wrap around past the end.
    const std::uint64_t count =
        offset >= entry.rows ? 0 : std::min<std::uint64_t>(limit, entry.rows - offset);
    // Checked only when there are rows to give, so a failed result still answers with its error
    // when a sort is asked for.
    if (sort && entry.columns > 0 && count > 0) {
        // A sorted table is filled once and never extended, so rows arriving later would be absent
        // from it.
        if (!entry.done) {
            throw std::runtime_error(
                "the result is still being read: it can be sorted once it is complete");
        }
        if (sort->column >= static_cast<std::uint32_t>(entry.columns)) {
            throw std::runtime_error("the result has no column " + std::to_string(sort->column));
        }
    }
    std::string data = "[";
    std::string ids = "[";
    if (count > 0 && entry.columns > 0) {
        sqlite::Connection& connection = store();
        std::string columns;
        for (int c = 0; c < entry.columns; ++c) {
            columns += ", r." + column_name(c);
        }
        std::string sql;
        if (sort) {
            const std::string order = order_table(id, *sort);
            // The first page in an order pays for the whole sort, with lock_ held; an append that
            // does not wait gets Busy meanwhile. Later pages reuse the table until the result
            // goes.
            if (!entry.orders.contains({sort->column, sort->descending})) {
                // A table filled only in part must not serve a later read.
                try {
                    // The INSERT leaves `pos` out, so SQLite numbers the rows 1, 2, 3 as the
                    // sorted SELECT yields them.
                    connection.run("CREATE TABLE " + order +
                                   " (pos INTEGER PRIMARY KEY, src INTEGER)");
                    // Ties keep the statement's order, either way round.
                    connection.run("INSERT INTO " + order + " (src) SELECT rowid FROM " +
                                   result_table(id) + " ORDER BY console_sort_key(" +
                                   column_name(static_cast<int>(sort->column)) + ")" +
                                   (sort->descending ? " DESC" : "") + ", rowid");
                } catch (...) {
                    sqlite3_exec(connection.handle(), ("DROP TABLE IF EXISTS " + order).c_str(),
                                 nullptr, nullptr, nullptr);
                    throw;
                }
                entry.orders.insert({sort->column, sort->descending});
            }
            // CROSS JOIN makes SQLite keep this table order: it walks a range of `pos` and fetches
            // each row by its rowid. Offset 200 with a count of 100 reads positions 201 to 300.
            sql = "SELECT r.rowid" + columns + " FROM " + order + " AS o CROSS JOIN " +
                  result_table(id) + " AS r ON r.rowid = o.src WHERE o.pos > ?1 ORDER BY o.pos " +
                  "LIMIT ?2";
        } else {
            sql = "SELECT r.rowid" + columns + " FROM " + result_table(id) +
                  " AS r WHERE r.rowid > ?1 ORDER BY r.rowid LIMIT ?2";
        }
        sqlite::Statement read = connection.prepare(sql);
        read.bind(1, static_cast<std::int64_t>(offset));
        read.bind(2, static_cast<std::int64_t>(count));
        bool first = true;
        while (read.step()) {
            if (!first) {
                data.push_back(',');
                ids.push_back(',');
            }
            first = false;
            json_text::append_integer(ids, read.column_int64(0));
            data.push_back('[');
            for (int c = 0; c < entry.columns; ++c) {
                if (c > 0) {
                    data.push_back(',');
                }
                // Stored from texts made valid, and read back unchanged.
                json_text::append_string(data, read.column_text(c + 1));
            }
            data.push_back(']');
        }
    }
    out += ",\"data\":" + data + "],\"ids\":" + ids + "]}";
    return out;
}

bool ConsoleResults::drop(const std::vector<std::uint64_t>& ids) {
    std::lock_guard guard(lock_);
    return drop_locked(ids);
}

// The caller holds lock_. Ids without an entry, or listed twice, are passed over. True means that
// a read still running was among them, which the caller has to stop; a running write is not
// reported.
bool ConsoleResults::drop_locked(const std::vector<std::uint64_t>& ids) {
    bool running_read = false;
    for (const std::uint64_t id : ids) {
        const auto found = entries_.find(id);
        if (found == entries_.end()) {
            continue;
        }
        running_read = running_read || (!found->second.done && found->second.reading);
        drop_tables(id, found->second);
        entries_.erase(found);
    }
    close_if_empty();
    return running_read;
}

bool ConsoleResults::drop_all() {
    std::lock_guard guard(lock_);
    // Also those whose writer has not stored anything yet.
    dropped_before_ = next_id_.load();
    // The ids are copied first because drop_locked erases from entries_, which must not happen
    // while the loop walks it.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, entry] : entries_) {
        ids.push_back(id);
    }
    return drop_locked(ids);
}

// The turn is a flag rather than a held mutex because start_console_result takes it on the
// command's thread and the worker gives it back on another, and a mutex must be unlocked by the
// thread that locked it.
void ConsoleResults::begin_writing() {
    std::unique_lock guard(writing_lock_);
    writing_ended_.wait(guard, [this] { return !writing_; });
    writing_ = true;
}

// Each begin_writing needs exactly one call of this, or the next run waits forever.
void ConsoleResults::end_writing() {
    {
        std::lock_guard guard(writing_lock_);
        writing_ = false;
    }
    // Wakes all waiters: a single wake-up could go to wait_until_idle, which takes no turn, and
    // leave a waiting begin_writing asleep.
    writing_ended_.notify_all();
}

// Only waits and takes no turn, so another writer may begin as soon as this returns.
void ConsoleResults::wait_until_idle() {
    std::unique_lock guard(writing_lock_);
    writing_ended_.wait(guard, [this] { return !writing_; });
}

} // namespace tabvista
