#include "invoke/console.hpp"

#include "invoke/json_text.hpp"

#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tabvista {

std::string real_to_text(double value) {
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // Fixed notation without a precision is the shortest text that reads back exactly; the
    // largest double needs 309 digits.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

namespace {

std::string value_to_text(const sqlite::Statement& row, int column) {
    switch (row.column_type(column)) {
    case sqlite::ValueType::Null:
        return {};
    case sqlite::ValueType::Integer:
        return std::to_string(row.column_int64(column));
    case sqlite::ValueType::Real:
        return real_to_text(row.column_double(column));
    case sqlite::ValueType::Text:
        return json_text::to_valid_utf8(row.column_text(column));
    case sqlite::ValueType::Blob: {
        const std::string_view bytes = row.column_blob(column);
        std::string text = "[";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                text += ", ";
            }
            text += std::to_string(static_cast<unsigned char>(bytes[i]));
        }
        return text + "]";
    }
    }
    return {};
}

} // namespace

std::string run_console_query(const DbManager& db, const std::string& query, bool header,
                              std::optional<std::uint64_t> limit) {
    auto locked = db.lock();
    sqlite::Statement statement = locked->prepare_single(query);
    if (statement.empty()) {
        return "[]";
    }
    // Marked after the statement, so that it is unmarked before it is finalized.
    ConsoleRun running = db.start_console_run(locked);
    // A reading statement stops at the limit; one that writes runs to its end, so that what it
    // does never depends on how many of its rows the caller wanted to see.
    const bool reading = statement.read_only();
    // What a writing statement does to the schema is looked at when it ends.
    std::optional<OutsideStatements> outside;
    if (!reading) {
        outside.emplace(locked.connection(), locked.companions());
    }
    const bool stop_at_limit = reading;
    const int columns = statement.column_count();
    std::string out = "[";
    bool first_row = true;
    const auto append_row = [&](auto&& cell) {
        out += first_row ? "[" : ",[";
        first_row = false;
        for (int c = 0; c < columns; ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            json_text::append_string(out, cell(c));
        }
        out.push_back(']');
    };
    if (header && columns > 0) {
        append_row([&](int c) { return json_text::to_valid_utf8(statement.column_name(c)); });
    }
    std::uint64_t rows = 0;
    while ((!limit || rows < *limit || !stop_at_limit) && statement.step()) {
        if (!limit || rows < *limit) {
            append_row([&](int c) { return value_to_text(statement, c); });
        }
        ++rows;
        // A long read must not keep the window's pages waiting: between its rows it lets waiting
        // commands run, its statement left pending. A writing statement keeps the connection to
        // its end, so that nothing runs inside its changes.
        if (reading && db.commands_waiting()) {
            db.give_way_to_commands(locked, running);
        }
    }
    out.push_back(']');
    return out;
}

namespace {

// The rows a result's first answer waits for: a screen and more, so that the tab shows full
// from the start. The rest follows in larger batches, each one transaction of the store.
constexpr std::size_t kFirstRows = 256;
constexpr std::size_t kBatchRows = 4096;
// Wide rows make batches of fewer rows: what waits to be stored stays small.
constexpr std::size_t kBatchBytes = std::size_t{4} << 20;

// The answer of invoke_console_run, handed from the worker to the command that waits for it.
struct Announcement {
    std::mutex lock;
    std::condition_variable told;
    bool ready = false;
    bool ok = false;
    std::string text;

    void tell(bool success, std::string answer) {
        {
            std::lock_guard guard(lock);
            ready = true;
            ok = success;
            text = std::move(answer);
        }
        told.notify_all();
    }
};

std::string announcement_json(std::uint64_t id, const std::vector<std::string>& names,
                              std::uint64_t rows, bool done) {
    std::string out = "{\"result\":";
    json_text::append_integer(out, static_cast<std::int64_t>(id));
    out += ",\"columns\":";
    json_text::append_list(out, names, [](std::string& list, const std::string& name) {
        json_text::append_string(list, name);
    });
    out += ",\"rows\":";
    json_text::append_integer(out, static_cast<std::int64_t>(rows));
    out += done ? ",\"done\":true}" : ",\"done\":false}";
    return out;
}

// Stores a result's batches on a thread of its own, so that stepping the statement to its next
// rows and storing the last ones use two cores. At most a few batches wait to be stored.
class BatchStorer {
public:
    BatchStorer(ConsoleResults& results, std::uint64_t id, const ConsoleResults::Shape& shape)
        : results_(results), id_(id), shape_(shape) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "tabvista: cannot start a console thread: %s\n", error.what());
            std::abort();
        }
    }
    BatchStorer(const BatchStorer&) = delete;
    BatchStorer& operator=(const BatchStorer&) = delete;
    // Batches not stored yet are let go: the statement failed or was stopped.
    ~BatchStorer() {
        {
            std::lock_guard guard(lock_);
            closing_ = true;
            queue_.clear();
        }
        changed_.notify_all();
        thread_.join();
    }

    bool has_room() {
        std::lock_guard guard(lock_);
        return queue_.size() < kWaiting;
    }
    void wait_for_room() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return queue_.size() < kWaiting || failure_; });
    }
    // Queues a batch (there must be room); rethrows a failure of an earlier batch.
    void push(std::vector<std::string>&& batch) {
        {
            std::lock_guard guard(lock_);
            rethrow();
            queue_.push_back(std::move(batch));
        }
        changed_.notify_all();
    }
    // Waits until every queued batch is stored; rethrows a failure.
    void drain() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return (queue_.empty() && !storing_) || failure_; });
        rethrow();
    }
    // The result was dropped: nothing more of it is stored.
    bool dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t kWaiting = 3;

    void rethrow() {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

    void run() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [this] { return closing_ || !queue_.empty(); });
            if (closing_) {
                return;
            }
            std::vector<std::string> batch = std::move(queue_.front());
            queue_.pop_front();
            storing_ = true;
            guard.unlock();
            try {
                if (results_.append(id_, shape_, batch, true) == ConsoleResults::Append::Dropped) {
                    dropped_.store(true, std::memory_order_relaxed);
                }
            } catch (...) {
                guard.lock();
                failure_ = std::current_exception();
                storing_ = false;
                changed_.notify_all();
                continue;
            }
            guard.lock();
            storing_ = false;
            changed_.notify_all();
        }
    }

    ConsoleResults& results_;
    const std::uint64_t id_;
    const ConsoleResults::Shape& shape_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::vector<std::string>> queue_;
    bool closing_ = false;
    bool storing_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> dropped_{false};
    std::thread thread_;
};

// Runs the statement to its end on the worker's thread, storing its rows as they come: the first
// ones before the command answers, the rest through a BatchStorer.
class ResultWriter {
public:
    ResultWriter(const DbManager& db, ConsoleResults& results, Announcement& announcement)
        : db_(db), results_(results), announcement_(announcement), id_(results.reserve()) {}

    void run(const std::string& query) {
        try {
            {
                auto locked = db_.lock();
                sqlite::Statement statement = locked->prepare_single(query);
                for (int c = 0; c < statement.column_count(); ++c) {
                    shape_.names.push_back(json_text::to_valid_utf8(statement.column_name(c)));
                }
                shape_.reading = statement.empty() || statement.read_only();
                // What a writing statement does to the schema is looked at when it ends.
                std::optional<OutsideStatements> outside;
                if (!shape_.reading) {
                    outside.emplace(locked.connection(), locked.companions());
                }
                if (!statement.empty()) {
                    // Marked after the statement, so that it is unmarked before it is finalized.
                    ConsoleRun running = db_.start_console_run(locked);
                    step_to_end(statement, locked, running);
                }
            }
            // The statement has ended and the connection is free: what is left waits for the
            // store as long as it must.
            if (storer_) {
                storer_->drain();
                dropped_ = dropped_ || storer_->dropped();
                storer_.reset();
            }
            store_first(results_.append(id_, shape_, cells_, true));
            results_.finish(id_);
            announce(true);
        } catch (const std::exception& error) {
            storer_.reset();
            if (announced_) {
                results_.fail(id_, error.what());
            } else {
                results_.forget(id_);
                announcement_.tell(false, error.what());
            }
        }
    }

private:
    void step_to_end(sqlite::Statement& statement, LockedConnection& locked, ConsoleRun& running) {
        const int columns = statement.column_count();
        while (statement.step()) {
            if (!dropped_) {
                for (int c = 0; c < columns; ++c) {
                    cells_.push_back(value_to_text(statement, c));
                    bytes_ += cells_.back().size();
                }
                ++rows_waiting_;
                if (rows_waiting_ >= (announced_ ? kBatchRows : kFirstRows) ||
                    bytes_ >= kBatchBytes) {
                    if (announced_) {
                        hand_over(locked, running);
                    } else {
                        store_while_stepping(locked, running);
                    }
                }
            } else if (shape_.reading) {
                // Nobody wants the rest of a read any more.
                return;
            }
            // A long read must not keep the window's pages waiting: between its rows it lets
            // waiting commands run, its statement left pending. A writing statement keeps the
            // connection to its end, so that nothing runs inside its changes.
            if (shape_.reading && db_.commands_waiting()) {
                db_.give_way_to_commands(locked, running);
            }
        }
    }

    // Waiting for the store (busy with a sort of a long result, or behind on the batches) a read
    // gives the connection away, so that the window never waits behind the store.
    void wait_paused(LockedConnection& locked, ConsoleRun& running,
                     const std::function<void()>& wait) {
        if (shape_.reading) {
            db_.pause_console(locked, running, wait);
        } else {
            wait();
        }
    }

    // The first rows are stored before the command answers, with their count.
    void store_while_stepping(LockedConnection& locked, ConsoleRun& running) {
        ConsoleResults::Append outcome = results_.append(id_, shape_, cells_, false);
        if (outcome == ConsoleResults::Append::Busy) {
            wait_paused(locked, running,
                        [&] { outcome = results_.append(id_, shape_, cells_, true); });
        }
        store_first(outcome);
        if (!announced_ && stored_ >= kFirstRows) {
            announce(false);
        }
    }

    void store_first(ConsoleResults::Append outcome) {
        if (outcome == ConsoleResults::Append::Dropped) {
            // A dropped read is stopped by whoever dropped it; a write goes on to its end.
            dropped_ = true;
        } else {
            stored_ += rows_waiting_;
        }
        clear_batch();
    }

    void hand_over(LockedConnection& locked, ConsoleRun& running) {
        if (!storer_) {
            storer_.emplace(results_, id_, shape_);
        }
        if (!storer_->has_room()) {
            wait_paused(locked, running, [&] { storer_->wait_for_room(); });
        }
        storer_->push(std::move(cells_));
        dropped_ = storer_->dropped();
        clear_batch();
    }

    void clear_batch() {
        cells_.clear();
        bytes_ = 0;
        rows_waiting_ = 0;
    }

    void announce(bool done) {
        if (announced_) {
            return;
        }
        announced_ = true;
        announcement_.tell(true, announcement_json(id_, shape_.names, stored_, done));
    }

    const DbManager& db_;
    ConsoleResults& results_;
    Announcement& announcement_;
    const std::uint64_t id_;
    ConsoleResults::Shape shape_;
    std::optional<BatchStorer> storer_;
    std::vector<std::string> cells_;
    std::size_t bytes_ = 0;
    std::size_t rows_waiting_ = 0;
    std::uint64_t stored_ = 0;
    bool announced_ = false;
    bool dropped_ = false;
};

} // namespace

std::string start_console_result(const DbManager& db,
                                 const std::shared_ptr<ConsoleResults>& results, Workers& workers,
                                 const std::string& query) {
    // One statement fills a result at a time; the next run waits for the one before to end.
    results->begin_writing();
    auto announcement = std::make_shared<Announcement>();
    workers.spawn(
        [db, results, announcement, query] {
            ResultWriter(db, *results, *announcement).run(query);
            results->end_writing();
        },
        Workers::Priority::Kept);
    std::unique_lock guard(announcement->lock);
    announcement->told.wait(guard, [&] { return announcement->ready; });
    if (!announcement->ok) {
        throw std::runtime_error(announcement->text);
    }
    return announcement->text;
}

} // namespace tabvista
