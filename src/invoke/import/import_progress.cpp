/*
 * Limits progress events by time: an update is sent only when the interval has passed since the
 * last one sent, or since construction for the first.
 */
#include "invoke/import/import_progress.hpp"

#include <algorithm>
#include <utility>

namespace tabvista::import {

ImportProgress::ImportProgress(std::shared_ptr<EventSink> events, std::string table,
                               std::uint64_t bytes_total, Clock::duration interval)
    : events_(std::move(events)), table_(std::move(table)), bytes_total_(bytes_total),
      interval_(interval), last_(Clock::now()) {}

void ImportProgress::update(std::uint64_t bytes_read, std::uint64_t rows) {
    const Clock::time_point now = Clock::now();
    if (now - last_ < interval_) {
        return;
    }
    // Moved only when an event goes out, so skipped calls do not push the next one back.
    last_ = now;
    // A file that grows while it is read ends in an error; until then the bar never runs over.
    emit(std::min(bytes_read, bytes_total_), rows);
}

void ImportProgress::finish(std::uint64_t rows) {
    // Ignores the interval, so a file read within a single interval still gets its closing event.
    emit(bytes_total_, rows);
}

void ImportProgress::emit(std::uint64_t bytes_read, std::uint64_t rows) {
    events_->emit("emit-progress", {{"table", table_},
                                    {"bytesRead", bytes_read},
                                    {"bytesTotal", bytes_total_},
                                    {"rows", rows}});
}

} // namespace tabvista::import
