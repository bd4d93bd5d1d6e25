// The two ends of filling a new sheet table, shared by the import and the blank-sheet worker:
// creating the table; or, when the window closed the sheet meanwhile, dropping it. Companion
// indexes are built later, when a page first needs one (companion_index.hpp).
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

// Thrown between two units of a worker's work once its sheet was closed: it unwinds the worker
// like a failure, but is told as "emit-cancelled", never as "emit-error".
class FillingCancelled : public std::runtime_error {
public:
    FillingCancelled() : std::runtime_error("the sheet was closed while it was being filled") {}
};

inline void stop_if_cancelled(const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed)) {
        throw FillingCancelled();
    }
}

// The end of a worker whose sheet was closed: the table is dropped (nothing of it remains), the
// claim released, and "emit-cancelled" {table, kind ("import" or "create")} sent instead of any
// other closing event.
void end_cancelled_filling(const DbManager& db, const std::string& table, std::string_view kind,
                           FillingClaim& claim, EventSink& events);

// Under one hold of the lock: the connection configuration batch, then the table with its
// system columns and their three indexes. Its companions are known to hold no value yet.
void start_sheet_table(const DbManager& db, const std::string& table);

} // namespace tabvista
