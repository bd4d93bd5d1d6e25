// The batch writer: the import's second thread. It inserts each batch of rows in one transaction
// under one hold of the connection lock, so the window's requests interleave between batches, and
// sends "emit-first" after the first commit.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/import/row_batch.hpp"

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace tabvista::import {

// INSERT INTO "T" (ordinal, col_1, …, col_1_real, …, col_1_date, …) VALUES (?, …);
std::string insert_statement(const std::string& table, const ColumnNames& names);

class BatchWriter {
public:
    BatchWriter(DbManager db, std::string table, std::shared_ptr<EventSink> events,
                BatchQueue& queue);

    // The thread's body: writes batches until the queue is closed and empty, or until a batch
    // fails; then the queue is stopped so that the import worker notices.
    void run() noexcept;

    // After run() has returned: why writing stopped early, if it did.
    const std::optional<std::string>& failure() const noexcept { return failure_; }
    // The same failure as it was thrown, so that its type and result code are kept.
    const std::exception_ptr& error() const noexcept { return error_; }

private:
    void write(const RowBatch& batch);

    DbManager db_;
    std::string table_;
    std::shared_ptr<EventSink> events_;
    BatchQueue& queue_;
    bool first_batch_ = true;
    std::optional<std::string> failure_;
    std::exception_ptr error_;
};

} // namespace tabvista::import
