// How far an import has come, told to the page as "emit-progress" {table, bytesRead, bytesTotal,
// rows}: at most once per interval while the file is read, and once more at the end with every
// byte read, just before the import's last events.
#pragma once

#include "invoke/event_sink.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace tabvista::import {

class ImportProgress {
public:
    using Clock = std::chrono::steady_clock;

    ImportProgress(std::shared_ptr<EventSink> events, std::string table, std::uint64_t bytes_total,
                   Clock::duration interval);

    // After a block of the file: tells the page when the interval has passed since the last word.
    void update(std::uint64_t bytes_read, std::uint64_t rows);
    // The import is complete: every byte read, `rows` rows.
    void finish(std::uint64_t rows);

private:
    void emit(std::uint64_t bytes_read, std::uint64_t rows);

    std::shared_ptr<EventSink> events_;
    std::string table_;
    std::uint64_t bytes_total_;
    Clock::duration interval_;
    Clock::time_point last_;
};

} // namespace tabvista::import
