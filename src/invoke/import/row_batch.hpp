// Import rows on their way from the import worker to the batch writer, and the bounded queue
// between the two threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista::import {

// The sheet's column names when a row was built. A row is inserted with exactly these columns,
// so a row built before a widening leaves the later columns NULL. Never changed once shared.
struct ColumnNames {
    std::vector<std::string> text;
    std::vector<std::string> numeric;
    std::vector<std::string> date;
};

struct Cell {
    std::size_t offset = 0; // into RowBatch::text
    std::size_t length = 0;
    std::optional<double> number;
    std::optional<std::int64_t> date;
};

// Rows stored flat: every cell's text back to back in one string, so that a batch of a thousand
// rows costs a handful of allocations rather than tens of thousands.
class RowBatch {
public:
    struct Row {
        double ordinal;
        std::shared_ptr<const ColumnNames> names;
        std::size_t first_cell;
    };

    void add_row(double ordinal, std::shared_ptr<const ColumnNames> names) {
        rows_.push_back(Row{ordinal, std::move(names), cells_.size()});
    }
    void add_cell(std::string_view text, std::optional<double> number,
                  std::optional<std::int64_t> date) {
        cells_.push_back(Cell{text_.size(), text.size(), number, date});
        text_.append(text);
    }

    bool empty() const noexcept { return rows_.empty(); }
    std::size_t size() const noexcept { return rows_.size(); }
    const std::vector<Row>& rows() const noexcept { return rows_; }
    const Cell& cell(const Row& row, std::size_t column) const {
        return cells_[row.first_cell + column];
    }
    std::string_view text(const Cell& cell) const {
        return std::string_view(text_).substr(cell.offset, cell.length);
    }

private:
    std::vector<Row> rows_;
    std::vector<Cell> cells_;
    std::string text_;
};

// A first-in first-out queue of batches with room for a fixed number: a reader faster than the
// writer waits instead of growing memory with the size of the file.
class BatchQueue {
public:
    // `cancel`, when set, ends any wait for room: the import is being given up.
    explicit BatchQueue(std::size_t capacity,
                        std::shared_ptr<const std::atomic<bool>> cancel = nullptr)
        : capacity_(capacity), cancel_(std::move(cancel)) {}

    bool cancelled() const noexcept { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    // Waits for room. Returns false, dropping the batch, once the consumer has stopped or the
    // import is cancelled. The flag is set without this queue's lock, so it is looked at often.
    bool push(RowBatch batch) {
        std::unique_lock guard(mutex_);
        while (!changed_.wait_for(guard, kCancelPoll, [&] {
            return stopped_ || batches_.size() < capacity_ || cancelled();
        })) {
        }
        if (stopped_ || cancelled()) {
            return false;
        }
        batches_.push_back(std::move(batch));
        changed_.notify_all();
        return true;
    }

    // No more batches will come.
    void close() {
        std::lock_guard guard(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // Waits for the next batch; nothing once the queue is closed and empty.
    std::optional<RowBatch> pop() {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return closed_ || !batches_.empty(); });
        if (batches_.empty()) {
            return std::nullopt;
        }
        RowBatch batch = std::move(batches_.front());
        batches_.pop_front();
        changed_.notify_all();
        return batch;
    }

    // The consumer gives up: waiting and later pushes return at once.
    void stop() {
        std::lock_guard guard(mutex_);
        stopped_ = true;
        batches_.clear();
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::milliseconds kCancelPoll{50};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RowBatch> batches_;
    std::size_t capacity_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
    bool closed_ = false;
    bool stopped_ = false;
};

} // namespace tabvista::import
