#include "invoke/blank_sheet.hpp"

#include "db_manager/sheet_layout.hpp"
#include "invoke/failure_reason.hpp"
#include "invoke/sheet_table.hpp"

#include <algorithm>
#include <exception>
#include <string_view>
#include <vector>

namespace tabvista {

namespace {

// The rows are written as the one statement below when it fits in this many bytes, which covers
// every size the new-sheet dialog offers; larger sheets are inserted in pieces of this size inside
// one savepoint, so that SQLite never compiles a statement of hundreds of megabytes.
constexpr std::uint64_t kStatementPieceBytes = 4u << 20;

// Zero counts as one digit; 999 gives 3 and 1000 gives 4.
std::uint64_t decimal_digits(std::uint64_t n) {
    std::uint64_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

std::string statement_head(const std::string& table, std::uint32_t columns) {
    std::string head = "INSERT INTO " + quote_identifier(table) + " (ordinal";
    for (std::uint32_t n = 1; n <= columns; ++n) {
        head += ", \"" + text_column(n) + "\"";
    }
    head += ") VALUES ";
    return head;
}

// "(r.000000" + ", ''" per column + ")"
std::uint64_t tuple_length(std::uint32_t columns, std::uint64_t row) {
    // For 3 columns and row 12 this is 1 + 2 + 7 + 12 + 1 = 23, the size of "(12.000000, '', '',
    // '')".
    return 1 + decimal_digits(row) + 7 + 4ull * columns + 1;
}

} // namespace

// Both row numbers are inclusive, and `first` must not exceed `last`: with no tuple the text would
// end after VALUES, which is not valid SQL.
std::string blank_rows_statement(const std::string& table, std::uint32_t columns,
                                 std::uint64_t first, std::uint64_t last) {
    std::string cells;
    for (std::uint32_t n = 0; n < columns; ++n) {
        cells += ", ''";
    }
    std::string sql = statement_head(table, columns);
    // The last row has the widest number, so its length plus 2 for the separator bounds every
    // tuple and the appends below need no reallocation.
    sql.reserve(sql.size() + (last - first + 1) * (tuple_length(columns, last) + 2));
    for (std::uint64_t row = first; row <= last; ++row) {
        if (row > first) {
            sql += ", ";
        }
        sql += "(" + std::to_string(row) + ".000000" + cells + ")";
    }
    return sql;
}

// Must equal the size of blank_rows_statement(table, columns, 1, rows). For 1 column and 12 rows,
// the head is followed by 9 tuples of 14 bytes, 3 of 15 and 11 separators of 2: 193 bytes.
std::uint64_t blank_rows_statement_length(const std::string& table, std::uint32_t columns,
                                          std::uint64_t rows) {
    std::uint64_t length = statement_head(table, columns).size();
    // Tuples grouped by the number of digits of their row number.
    for (std::uint64_t low = 1, digits = 1; low <= rows; low *= 10, ++digits) {
        const std::uint64_t high = std::min(rows, low * 10 - 1);
        length += (high - low + 1) * (1 + digits + 7 + 4ull * columns + 1);
    }
    return length + (rows > 0 ? 2 * (rows - 1) : 0);
}

void create_blank_sheet(DbManager db, const std::string& table, std::uint32_t columns,
                        std::uint32_t rows, const std::shared_ptr<EventSink>& events,
                        FillingClaim claim) {
    WorkerEvent end{"emit-open", table};
    const std::shared_ptr<const std::atomic<bool>> cancel = claim.cancel_flag();
    try {
        start_sheet_table(db, table);
        for (std::uint32_t n = 1; n <= columns; ++n) {
            stop_if_cancelled(*cancel);
            auto locked = db.lock_after_commands();
            for (const std::string& sql : add_column_statements(table, n)) {
                locked->run(sql);
            }
        }
        if (rows > 0) {
            stop_if_cancelled(*cancel);
            auto locked = db.lock_after_commands();
            const std::uint64_t length = blank_rows_statement_length(table, columns, rows);
            const auto limit = static_cast<std::uint64_t>(locked->sql_length_limit());
            if (length > limit) {
                throw ReasonedError("a blank sheet of " + std::to_string(columns) +
                                        " columns and " + std::to_string(rows) +
                                        " rows is too large: its row statement would take " +
                                        std::to_string(length) +
                                        " bytes, above SQLite's limit of " + std::to_string(limit),
                                    std::to_string(columns) + " 列 × " + std::to_string(rows) +
                                        " 行のシートは大きすぎるため作成できませんでした。");
            }
            const std::uint64_t per_piece = std::max<std::uint64_t>(
                1, kStatementPieceBytes / (tuple_length(columns, rows) + 2));
            // Empty texts only: every companion stays empty, as start_sheet_table noted.
            CompanionFacts::OwnWrites own(locked.companions());
            sqlite::Savepoint all_rows(locked.connection(), "tabvista_blank_rows");
            for (std::uint64_t first = 1; first <= rows; first += per_piece) {
                stop_if_cancelled(*cancel);
                const std::uint64_t last = std::min<std::uint64_t>(rows, first + per_piece - 1);
                locked->run(blank_rows_statement(table, columns, first, last));
            }
            all_rows.release();
        }
    } catch (const FillingCancelled&) {
        // Told below, as for a cancel that comes after the last step.
    } catch (const std::exception& error) {
        end = failure_event(FailureKind::Create, table, "", error);
    }
    if (claim.release_unless_cancelled()) {
        end_cancelled_filling(db, table, "create", claim, *events);
        return;
    }
    // Released before the event, so that a rename sent in answer to it is not refused.
    claim.release();
    events->emit(end.name, end.payload);
}

} // namespace tabvista
