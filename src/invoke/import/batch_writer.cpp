#include "invoke/import/batch_writer.hpp"

#include "db_manager/sheet_layout.hpp"

#include <exception>
#include <map>
#include <stdexcept>
#include <vector>

namespace tabvista::import {

std::string insert_statement(const std::string& table, const ColumnNames& names) {
    std::string sql = "INSERT INTO " + quote_identifier(table) + " (ordinal";
    for (const auto* list : {&names.text, &names.numeric, &names.date}) {
        for (const std::string& name : *list) {
            sql += ", " + name;
        }
    }
    sql += ") VALUES (?";
    // Three placeholders per data column, so the three name lists must be equally long: 2 text
    // columns give 6 after the ordinal's, 7 in all.
    for (std::size_t i = 0; i < 3 * names.text.size(); ++i) {
        sql += ", ?";
    }
    return sql + ");";
}

BatchWriter::BatchWriter(DbManager db, std::string table, std::shared_ptr<EventSink> events,
                         BatchQueue& queue)
    : db_(std::move(db)), table_(std::move(table)), events_(std::move(events)), queue_(queue) {}

void BatchWriter::run() noexcept {
    try {
        while (std::optional<RowBatch> batch = queue_.pop()) {
            if (batch->empty()) {
                continue;
            }
            // A closed sheet's rows are never written: the worker drops the table anyway.
            if (queue_.cancelled()) {
                queue_.stop();
                return;
            }
            write(*batch);
            if (first_batch_) {
                first_batch_ = false;
                events_->emit("emit-first", nullptr);
            }
        }
    } catch (const std::exception& error) {
        failure_ = error.what();
        error_ = std::current_exception();
        queue_.stop();
    } catch (...) {
        failure_ = "the batch writer failed";
        error_ = std::make_exception_ptr(std::runtime_error(*failure_));
        queue_.stop();
    }
}

void BatchWriter::write(const RowBatch& batch) {
    auto locked = db_.lock_after_commands();
    // The rows' values are counted here instead, for the companions that got one.
    CompanionFacts::OwnWrites own(locked.companions());
    // Per column position: whether a row gave its numeric, its date companion a value.
    std::vector<bool> numbers_given;
    std::vector<bool> dates_given;
    const ColumnNames* widest = nullptr;
    // A savepoint opens a deferred transaction like BEGIN, and also nests inside a transaction a
    // console statement may have left open. Until release() the whole batch rolls back on error.
    sqlite::Savepoint transaction(locked.connection(), "tabvista_batch");
    // One prepared statement per number of columns, for this lock hold only.
    std::map<std::size_t, sqlite::Statement> statements;
    const ColumnNames* prepared_for = nullptr;
    sqlite::Statement* insert = nullptr;
    for (const RowBatch::Row& row : batch.rows()) {
        const std::size_t k = row.names->text.size();
        if (widest == nullptr || k > widest->text.size()) {
            widest = row.names.get();
            numbers_given.resize(k);
            dates_given.resize(k);
        }
        if (row.names.get() != prepared_for) {
            auto it = statements.find(k);
            if (it == statements.end()) {
                it = statements.emplace(k, locked->prepare(insert_statement(table_, *row.names)))
                         .first;
            }
            insert = &it->second;
            prepared_for = row.names.get();
        }
        int parameter = 1;
        insert->bind(parameter++, row.ordinal);
        for (std::size_t c = 0; c < k; ++c) {
            insert->bind_static(parameter++, batch.text(batch.cell(row, c)));
        }
        for (std::size_t c = 0; c < k; ++c) {
            const auto& number = batch.cell(row, c).number;
            if (number) {
                insert->bind(parameter++, *number);
                numbers_given[c] = true;
            } else {
                insert->bind_null(parameter++);
            }
        }
        for (std::size_t c = 0; c < k; ++c) {
            const auto& date = batch.cell(row, c).date;
            if (date) {
                insert->bind(parameter++, *date);
                dates_given[c] = true;
            } else {
                insert->bind_null(parameter++);
            }
        }
        insert->run_without_rows();
        insert->reset();
    }
    transaction.release();
    std::vector<std::string> companions;
    for (std::size_t c = 0; c < numbers_given.size(); ++c) {
        if (numbers_given[c]) {
            companions.push_back(widest->numeric[c]);
        }
        if (dates_given[c]) {
            companions.push_back(widest->date[c]);
        }
    }
    locked.companions().note_values(table_, companions);
}

} // namespace tabvista::import
