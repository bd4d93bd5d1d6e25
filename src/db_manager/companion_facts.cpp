/*
 * Answers whether a companion column holds any non-NULL value, from remembered facts where they
 * suffice and by query where they don't. Inserts and updates on the watched connection reach
 * row_written, which only queues row ids for tables already known. The next content() call that
 * depends on a column being empty examines the queued rows and moves filled columns from empty to
 * holding. OutsideStatements brackets foreign statements and compares schema versions, since a
 * schema change can fill a column without any row being reported.
 */
#include "db_manager/companion_facts.hpp"

#include "db_manager/sheet_layout.hpp"

#include <sqlite3.h>

#include <cstring>

namespace tabvista {

namespace {

// Looking at more written rows one by one than this costs about as much as reading the column.
constexpr std::size_t kMaxWrittenRows = 50000;

std::int64_t schema_version(sqlite::Connection& connection) {
    sqlite::Statement version = connection.prepare("PRAGMA schema_version");
    return version.step() ? version.column_int64(0) : 0;
}

// LIMIT 1 ends the search at the first value, so the costly case is an empty column, where no row
// matches. An empty string counts as a value; only NULL does not.
bool column_has_value(sqlite::Connection& connection, const std::string& table,
                      const std::string& column) {
    sqlite::Statement any =
        connection.prepare("SELECT 1 FROM " + quote_identifier(table) + " WHERE " +
                           quote_identifier(column) + " IS NOT NULL LIMIT 1");
    return any.step();
}

// A WITHOUT ROWID table has wr = 1, views and virtual tables have another type, and an unknown
// name gives no row: all answer false, so content() remembers nothing about them.
bool is_rowid_table(sqlite::Connection& connection, const std::string& table) {
    sqlite::Statement kind =
        connection.prepare("SELECT type = 'table' AND NOT wr FROM pragma_table_list WHERE schema = "
                           "'main' AND name = ?");
    kind.bind(1, std::string_view(table));
    return kind.step() && kind.column_int64(0) != 0;
}

std::vector<std::string> companion_columns(sqlite::Connection& connection,
                                           const std::string& table) {
    sqlite::Statement columns = connection.prepare("SELECT name FROM pragma_table_info(?)");
    columns.bind(1, std::string_view(table));
    std::vector<std::string> names;
    while (columns.step()) {
        const std::string_view name = columns.column_text(0);
        if (is_companion_column_name(name)) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace

void CompanionFacts::watch(sqlite::Connection& connection) {
    // SQLite keeps the raw pointer, so this object must stay at its address while the connection
    // can write.
    sqlite3_update_hook(connection.handle(), &CompanionFacts::row_written, this);
    // Data versions compare only within one connection, so the baseline is read again for each one
    // watched.
    data_version_ = connection.data_version();
}

void CompanionFacts::row_written(void* self, int operation, const char* database, const char* table,
                                 long long rowid) {
    auto& facts = *static_cast<CompanionFacts*>(self);
    // A deleted row takes values away, never adds one; sheets live in "main" only.
    if (!facts.noting_ || operation == SQLITE_DELETE || std::strcmp(database, "main") != 0) {
        return;
    }
    const auto found = facts.tables_.find(std::string_view(table));
    if (found == facts.tables_.end() || found->second.written_overflow) {
        return;
    }
    Table& known = found->second;
    if (known.written.size() >= kMaxWrittenRows) {
        known.written_overflow = true;
        known.written = {};
        return;
    }
    // This runs inside the statement doing the write, where the connection must not be used for
    // queries, so the id is only queued. Duplicates and rows later rolled back do no harm: the
    // later look simply matches each existing row once.
    known.written.push_back(rowid);
}

void CompanionFacts::start_table(const std::string& table) {
    Table fresh;
    fresh.rest_empty = true;
    tables_.insert_or_assign(table, std::move(fresh));
}

void CompanionFacts::note_values(std::string_view table,
                                 const std::vector<std::string>& companions) {
    const auto found = tables_.find(table);
    if (found == tables_.end()) {
        return;
    }
    for (const std::string& companion : companions) {
        found->second.holding.insert(companion);
        found->second.empty.erase(companion);
    }
}

void CompanionFacts::forget_table(std::string_view table) {
    const auto found = tables_.find(table);
    if (found != tables_.end()) {
        tables_.erase(found);
    }
}

void CompanionFacts::rename_table(std::string_view from, std::string_view to) {
    // Done even when nothing is known of the old name, or the facts of a replaced table would be
    // taken for those of the renamed one.
    forget_table(to);
    auto found = tables_.find(from);
    if (found == tables_.end()) {
        return;
    }
    Table known = std::move(found->second);
    tables_.erase(found);
    tables_.emplace(std::string(to), std::move(known));
}

// Columns in holding stay. The queued ids go too, as they served only to check claims of emptiness
// that are now dropped.
void CompanionFacts::forget_empty_companions() {
    for (auto& [table, known] : tables_) {
        known.rest_empty = false;
        known.empty.clear();
        known.written = {};
        known.written_overflow = false;
    }
}

// For a table begun with start_table and note_values for col_1_real, that column answers Values
// and col_2_real answers Empty, both without reading the table. If an edit then writes row 7, the
// next question about col_2_real looks at row 7 alone.
CompanionContent CompanionFacts::content(sqlite::Connection& connection, const std::string& table,
                                         const std::string& column) {
    // Another connection to a file base wrote to it: nothing of that went through the hook.
    if (const std::int64_t version = connection.data_version(); version != data_version_) {
        forget_empty_companions();
        data_version_ = version;
    }
    if (const auto found = tables_.find(table); found != tables_.end()) {
        Table& known = found->second;
        if (known.holding.contains(column)) {
            return CompanionContent::Values;
        }
        // The lost ids could have filled any column thought empty, so those claims are dropped and
        // the column is read below. Resetting the flag lets row_written queue ids again.
        if (known.written_overflow) {
            known.rest_empty = false;
            known.empty.clear();
            known.written_overflow = false;
        }
        if (known.rest_empty || known.empty.contains(column)) {
            if (!known.written.empty()) {
                look_at_written(connection, table, known);
            }
            return known.holding.contains(column) ? CompanionContent::Values
                                                  : CompanionContent::Empty;
        }
    }
    const bool values = column_has_value(connection, table, column);
    // Writes to a table without rowids, or a virtual one, never reach the update hook.
    if (!is_rowid_table(connection, table)) {
        return values ? CompanionContent::Values : CompanionContent::Empty;
    }
    // A new entry has rest_empty false, so only the column just read counts as known. From here on
    // the hook queues this table's rows.
    Table& known = tables_[table];
    if (values) {
        known.holding.insert(column);
    } else {
        known.empty.insert(column);
    }
    return values ? CompanionContent::Values : CompanionContent::Empty;
}

void CompanionFacts::look_at_written(sqlite::Connection& connection, const std::string& table,
                                     Table& known) {
    std::vector<std::string> candidates;
    if (known.rest_empty) {
        for (std::string& name : companion_columns(connection, table)) {
            if (!known.holding.contains(name)) {
                candidates.push_back(std::move(name));
            }
        }
    } else {
        candidates.assign(known.empty.begin(), known.empty.end());
    }
    if (!candidates.empty()) {
        std::string sql = "SELECT ";
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            // For ids 4 and 9 the bound text is [4,9], and each max() is 1 if either row has a
            // value in that column. If neither row exists any more, max() is NULL, which reads as
            // 0 and leaves the column empty.
            sql += (i > 0 ? ", max(" : "max(") + quote_identifier(candidates[i]) + " IS NOT NULL)";
        }
        sql +=
            " FROM " + quote_identifier(table) + " WHERE rowid IN (SELECT value FROM json_each(?))";
        std::string ids = "[";
        for (std::size_t i = 0; i < known.written.size(); ++i) {
            ids += (i > 0 ? "," : "") + std::to_string(known.written[i]);
        }
        ids += "]";
        sqlite::Statement look = connection.prepare(sql);
        look.bind(1, std::string_view(ids));
        if (look.step()) {
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (look.column_int64(static_cast<int>(i)) != 0) {
                    known.holding.insert(candidates[i]);
                    known.empty.erase(candidates[i]);
                }
            }
        }
    }
    // Cleared only after the query: if it throws, the ids remain for the next call.
    known.written = {};
}

OutsideStatements::OutsideStatements(sqlite::Connection& connection, CompanionFacts& facts)
    : connection_(connection), facts_(facts), schema_version_(schema_version(connection)) {}

OutsideStatements::~OutsideStatements() {
    // An exception leaving a destructor would end the program, so a failed read is caught here.
    try {
        if (schema_version(connection_) != schema_version_) {
            facts_.forget_empty_companions();
        }
    } catch (...) {
        // Reading the version failed: assume the worst, which costs only a look at the columns.
        facts_.forget_empty_companions();
    }
}

} // namespace tabvista
