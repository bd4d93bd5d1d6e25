#include "invoke/sheet_table.hpp"

#include "db_manager/sheet_layout.hpp"

namespace tabvista {

void start_sheet_table(const DbManager& db, const std::string& table) {
    // The batch may change the journal mode, which SQLite refuses beside a pending statement.
    auto locked = db.lock_alone();
    locked->execute_batch(kConfigurationBatch);
    for (const std::string& sql : create_table_statements(table)) {
        locked->run(sql);
    }
    locked.companions().start_table(table);
}

void end_cancelled_filling(const DbManager& db, const std::string& table, std::string_view kind,
                           FillingClaim& claim, EventSink& events) {
    try {
        // SQLite refuses the DROP beside a console statement paused between its rows.
        auto locked = db.lock_alone();
        locked->run(drop_table_statement(table));
        locked.companions().forget_table(table);
    } catch (const std::exception&) {
        // The table could not be dropped (the database is gone, say): it is left to the window,
        // which no longer lists it; the cancel itself stands.
    }
    claim.release();
    events.emit("emit-cancelled", {{"table", table}, {"kind", kind}});
}

} // namespace tabvista
