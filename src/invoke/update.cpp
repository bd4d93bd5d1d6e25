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
        // A statement that ended, rolled back or released the savepoint would commit part of the
        // list, or let later statements run outside any transaction.
        sqlite::TransactionControlBan ban(locked.connection());
        for (const std::string& sql : statements) {
            sqlite::Statement statement;
            try {
                statement = locked->prepare_single(sql);
            } catch (const sqlite::SqliteError&) {
                if (ban.refused()) {
                    throw std::runtime_error("an edit statement must not control transactions: " +
                                             sql);
                }
                throw;
            }
            statement.run_without_rows();
        }
    }
    savepoint.release();
}

} // namespace tabvista
