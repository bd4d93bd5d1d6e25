#include "invoke/update.hpp"

#include <stdexcept>

namespace tabvista {

void apply_edits(const DbManager& db, const std::vector<std::string>& statements) {
    // A text cut short at a NUL would run as a different statement ("DELETE FROM t" without its
    // WHERE): refuse the list before any of it runs.
    for (const std::string& sql : statements) {
        sqlite::check_no_nul(sql);
    }
    auto locked = db.lock();
    OutsideStatements outside(locked.connection(), locked.companions());
    sqlite::Savepoint savepoint(locked.connection(), "tabvista_update");
    {
        // The grid only reads and changes rows. A statement that ended, rolled back or released
        // the savepoint would commit part of the list, or let later statements run outside any
        // transaction; PRAGMA writable_schema would let the next one rewrite the schema, ATTACH
        // write a database anywhere on disk.
        sqlite::RowChangesOnly guard(locked.connection());
        for (const std::string& sql : statements) {
            try {
                locked->prepare_single(sql).run_without_rows();
            } catch (const sqlite::SqliteError&) {
                switch (guard.refusal()) {
                case sqlite::RowChangesOnly::Refusal::None:
                    throw;
                case sqlite::RowChangesOnly::Refusal::TransactionControl:
                    throw std::runtime_error("an edit statement must not control transactions: " +
                                             sql);
                case sqlite::RowChangesOnly::Refusal::Other:
                    throw std::runtime_error(
                        "an edit statement may only read and change rows of the database's "
                        "tables, not " +
                        guard.refused_act() + ": " + sql);
                }
                throw;
            }
        }
    }
    savepoint.release();
}

} // namespace tabvista
