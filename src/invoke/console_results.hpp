// The console's results: every row a console statement gave, kept as text in a database of their
// own until the result's tab goes, and read back a block at a time, in the statement's order or
// sorted by a column.
//
// The store is a private temporary SQLite database on disk, on a connection of its own with a
// small page cache: a result of any size costs the process a few megabytes, and reading it never
// waits for the sheets' connection (an import, an export or a mode switch may hold that one for
// long). A result is a snapshot: what the statement gave stays as it was, whatever changes the
// sheets' database afterwards, mode switches included.
#pragma once

#include "db_manager/sqlite.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabvista {

// The sort key of one cell's text: keys compared byte by byte give the order a column is sorted
// in. Empty cells first, then numbers by their value (texts the import's numeric rule reads, such
// as "12" or "-2.5"), then other text character by character, with every run of digits compared
// by its value ("a9" before "a10") and capital Latin letters beside small ones.
std::string console_sort_key(std::string_view text);

struct ResultSort {
    std::uint32_t column = 0;
    bool descending = false;
};

class ConsoleResults {
public:
    ConsoleResults() = default;
    ConsoleResults(const ConsoleResults&) = delete;
    ConsoleResults& operator=(const ConsoleResults&) = delete;

    // The number of a new result, which its writer fills.
    std::uint64_t reserve() noexcept { return next_id_.fetch_add(1); }

    // What a result is made of: its column names, and whether its statement only reads (so that
    // dropping the result may stop it).
    struct Shape {
        std::vector<std::string> names;
        bool reading = true;
    };
    enum class Append { Stored, Busy, Dropped };
    // Stores rows given as one list of texts, row after row, one per column. The first append
    // makes the result (with no rows at all, it makes an empty one). Without `wait` it gives up
    // at once (Busy) when the store is in use. Dropped: the result is gone, nothing was stored.
    Append append(std::uint64_t id, const Shape& shape, const std::vector<std::string>& cells,
                  bool wait);
    // The statement has ended: the result holds all of its rows.
    void finish(std::uint64_t id);
    // The statement failed after its result was announced: the rows go, the message stays for
    // whoever reads the result next.
    void fail(std::uint64_t id, const std::string& message);
    // Removes a result nobody was told of (its statement failed before its first rows).
    void forget(std::uint64_t id);

    // `{rows, done, error, data, ids}`: the rows stored so far (all of them once done), whether
    // the statement has ended, its failure message or null, and up to `limit` rows from `offset`
    // on, in the statement's order or by `sort`, with each row's number in the statement's order
    // (from 1). A sorted read needs a complete result. Throws for a result that is not held.
    std::string rows_json(std::uint64_t id, std::uint64_t offset, std::uint64_t limit,
                          std::optional<ResultSort> sort);

    // Drops the results named (those not held are passed over), or every one. True when one of
    // them belonged to a reading statement that is still running, which the caller then stops;
    // a writing statement runs to its end, its rows no longer kept.
    bool drop(const std::vector<std::uint64_t>& ids);
    bool drop_all();

    // One statement fills a result at a time: a writer waits in begin_writing() until the one
    // before has ended, and so does anything that must not run beside it.
    void begin_writing();
    void end_writing();
    void wait_until_idle();

private:
    struct Entry {
        int columns = 0;
        std::uint64_t rows = 0;
        bool reading = true;
        bool done = false;
        std::optional<std::string> error;
        // Orders built for sorted reads: (column, descending).
        std::set<std::pair<std::uint32_t, bool>> orders;
    };

    sqlite::Connection& store();
    void drop_tables(std::uint64_t id, const Entry& entry);
    bool drop_locked(const std::vector<std::uint64_t>& ids);
    // Closes the store once it holds nothing, which deletes its file.
    void close_if_empty();

    std::mutex lock_;
    sqlite::Connection store_;
    std::map<std::uint64_t, Entry> entries_;
    std::atomic<std::uint64_t> next_id_{1};
    // Results numbered below this were dropped before they were made, and are never made.
    std::uint64_t dropped_before_ = 0;

    std::mutex writing_lock_;
    std::condition_variable writing_ended_;
    bool writing_ = false;
};

} // namespace tabvista
