#include "invoke/import/import_worker.hpp"

#include "db_manager/sheet_layout.hpp"
#include "encoding/detection.hpp"
#include "invoke/failure_reason.hpp"
#include "invoke/file_path.hpp"
#include "invoke/import/batch_writer.hpp"
#include "invoke/import/import_progress.hpp"
#include "invoke/import/import_report.hpp"
#include "invoke/import/line_splitter.hpp"
#include "invoke/import/record_reader.hpp"
#include "invoke/import/row_batch.hpp"
#include "invoke/import/source_file.hpp"
#include "invoke/sheet_table.hpp"
#include "invoke/thread_priority.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tabvista {

const std::string kBlankTemplate = ",,,,\n,,,,\n,,,,\n,,,,";

namespace {

using import::BatchQueue;
using import::BatchWriter;
using import::ColumnNames;
using import::RowBatch;

// Batches waiting for the writer; a few dozen keep both threads busy without letting memory grow
// with the file.
constexpr std::size_t kQueuedBatches = 32;
constexpr std::uint64_t kLinesPerBatch = 1000;

// Everything the reading side of one import keeps.
class Importer {
public:
    Importer(DbManager db, std::string table, std::shared_ptr<EventSink> events,
             std::shared_ptr<const std::atomic<bool>> cancel)
        : db_(std::move(db)), table_(std::move(table)), events_(std::move(events)),
          cancel_(std::move(cancel)), names_(std::make_shared<ColumnNames>()),
          queue_(kQueuedBatches, cancel_), writer_(db_, table_, events_, queue_) {}

    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;
    // However the import ends, the writer thread is never left running, and the table has the
    // data columns the file's lines reached.
    ~Importer() {
        stop_writer();
        if (!cancel_->load()) {
            keep_noted_columns();
        }
    }

    // Fills the table and returns what reading the file came to; the caller announces the
    // outcome once the writer thread has ended.
    csv::ReadingReport run(const std::string& path, const ImportOptions& options) {
        require_plain_path(path);
        start_sheet_table(db_, table_);
        start_writer();
        csv::ReadingReport report;
        try {
            report = read(path, options);
        } catch (const FillingCancelled&) {
            throw;
        } catch (...) {
            // Every row built so far comes from whole lines read before the failure: it goes to
            // the writer too, and the destructor lets the writer finish what it was handed.
            // Their table gets the columns they fill first, when they are the first batch.
            keep_noted_columns();
            if (!pending_.empty() && columns_created_) {
                queue_.push(std::move(pending_));
            }
            throw;
        }
        // A file that gives no column at all (empty, or blank lines only) still gets one, so
        // that the sheet has a cell to type into.
        if (names_->text.empty()) {
            widen(1);
            create_noted_columns();
        }
        if (!pending_.empty()) {
            hand_over();
        }
        stop_writer();
        stop_if_cancelled(*cancel_);
        if (writer_.error()) {
            std::rethrow_exception(writer_.error());
        }
        // Every row is stored. Companion indexes are left to the pages that sort or filter by
        // them (companion_index.hpp): the sheet is complete.
        progress_->finish(rows_);
        return report;
    }

    // The file's size and modification time when it was opened.
    const FileStamp& stamp() const { return stamp_; }

private:
    void start_writer() {
        try {
            writer_thread_ = std::thread([this] {
                lower_thread_priority();
                writer_.run();
            });
        } catch (const std::system_error& error) {
            std::fprintf(stderr, "tabvista: cannot start the batch writer: %s\n", error.what());
            std::abort();
        }
    }

    void stop_writer() {
        if (cancel_->load()) {
            // The batches still queued are of a sheet being dropped.
            queue_.stop();
        }
        queue_.close();
        if (writer_thread_.joinable()) {
            writer_thread_.join();
        }
    }

    csv::ReadingReport read(const std::string& path, const ImportOptions& options) {
        const auto step = [&](ImportStep reached) {
            if (options.at_step) {
                options.at_step(reached);
            }
        };
        const import::SourceFile file = import::SourceFile::open(
            path, kBlankTemplate, [&] { step(ImportStep::BeforeTemplate); });
        progress_.emplace(events_, table_, file.size(), options.progress_interval);
        stamp_ = FileStamp{file.size(), file.modified()};
        csv::CsvSource source(options.choice, [this](const csv::Record& record) { add(record); });
        csv::LineSplitter splitter(options.block_size, options.max_line_bytes);
        source.run(file.fd(), splitter, [&](std::uint64_t bytes_read, bool at_end) {
            stop_if_cancelled(*cancel_);
            if (at_end) {
                file.check_unchanged(bytes_read);
            } else {
                progress_->update(bytes_read, rows_);
                step(ImportStep::AfterBlock);
            }
        });
        return source.report();
    }

    void add(const csv::Record& record) {
        const std::vector<std::string>& fields = *record.fields;
        if (csv::is_blank_record(fields)) {
            return;
        }
        if (fields.size() > names_->text.size()) {
            // Refused before any column is added: SQLite would take columns up to its own limit
            // and only then fail, leaving a table of 2000 columns and a message about columns
            // the file never had.
            if (fields.size() > kMaxDataColumns) {
                refuse_wide_record(record.first_line, fields.size());
            }
            widen(static_cast<std::uint32_t>(fields.size()));
        }
        pending_.add_row(static_cast<double>(record.first_line), names_);
        ++rows_;
        const std::size_t k = names_->text.size();
        for (std::size_t c = 0; c < k; ++c) {
            const std::string_view text = c < fields.size() ? std::string_view(fields[c]) : "";
            pending_.add_cell(text, numeric_value(text), date_value(text));
        }
        // Rows go to the writer after every thousandth line; a record spanning several lines
        // counts as reaching a multiple of a thousand when any of its lines does.
        if (record.last_line / kLinesPerBatch > record.first_line / kLinesPerBatch ||
            record.last_line % kLinesPerBatch == 0) {
            hand_over();
        }
    }

    [[noreturn]] static void refuse_wide_record(std::uint64_t line, std::size_t fields) {
        const std::string n = std::to_string(fields);
        const std::string max = std::to_string(kMaxDataColumns);
        const std::string at = std::to_string(line);
        throw ReasonedError(
            "line " + at + " has " + n + " fields; at most " + max + " data columns fit in a sheet",
            "このファイルには " + n + " 列のデータがありますが、1 つのシートに読み込める列は最大 " +
                max + " 列です（" + at + " 行目）。");
    }

    // Widens the sheet to m data columns. Until the first batch goes to the writer the table has
    // only its system columns and a widening is only noted (create_noted_columns).
    void widen(std::uint32_t m) {
        auto names = std::make_shared<ColumnNames>(*names_);
        const auto k = static_cast<std::uint32_t>(names->text.size());
        if (columns_created_) {
            add_columns(k, m);
        } else {
            noted_widths_.push_back(m);
        }
        for (std::uint32_t n = k + 1; n <= m; ++n) {
            names->text.push_back(text_column(n));
            names->numeric.push_back(numeric_column(n));
            names->date.push_back(date_column(n));
        }
        names_ = std::move(names);
    }

    // Each statement under its own hold of the lock so the writer can get in between.
    void add_columns(std::uint32_t from, std::uint32_t to) {
        for (const std::string& sql : widen_statements(table_, from, to)) {
            auto locked = db_.lock_after_commands();
            locked->run(sql);
        }
    }

    // Gives the table the data columns noted so far, in one CREATE TABLE that replaces the empty
    // table: every ALTER TABLE ... ADD COLUMN makes SQLite parse the whole schema again, so adding
    // columns one by one costs more with every wide sheet already open, where a CREATE parses only
    // itself. The columns, their order and the stored text are those the ALTERs would have given.
    // Dropping and creating in one savepoint under one lock hold, so no reader sees the table
    // missing. A table that gained rows meanwhile (from the console) is widened by ALTERs instead.
    void create_noted_columns() {
        if (columns_created_) {
            return;
        }
        columns_created_ = true;
        if (noted_widths_.empty()) {
            return;
        }
        // SQLite refuses the DROP beside a console statement paused between its rows.
        auto locked = db_.lock_alone();
        sqlite::Savepoint replace(locked.connection(), "tabvista_columns");
        if (is_empty(locked.connection())) {
            locked->run(drop_table_statement(table_));
            for (const std::string& sql : create_table_statements(table_, noted_widths_)) {
                locked->run(sql);
            }
        } else {
            std::uint32_t from = 0;
            for (const std::uint32_t to : noted_widths_) {
                for (const std::string& sql : widen_statements(table_, from, to)) {
                    locked->run(sql);
                }
                from = to;
            }
        }
        replace.release();
    }

    // Fails, as an ALTER would, when the table was removed or renamed meanwhile.
    bool is_empty(sqlite::Connection& connection) const {
        sqlite::Statement any_row =
            connection.prepare("SELECT 1 FROM " + quote_identifier(table_) + " LIMIT 1");
        return !any_row.step();
    }

    // A failed import keeps the columns its lines reached, as it did when each was added as soon
    // as a line reached it; the failure reported is the import's own, not this one's.
    void keep_noted_columns() noexcept {
        try {
            create_noted_columns();
        } catch (...) {
        }
    }

    void hand_over() {
        stop_if_cancelled(*cancel_);
        create_noted_columns();
        if (!queue_.push(std::move(pending_))) {
            stop_if_cancelled(*cancel_);
            // The writer stopped: its failure ends the import, as itself so that its cause (a
            // full disk, say) reaches the user.
            if (writer_.error()) {
                std::rethrow_exception(writer_.error());
            }
            throw std::runtime_error("the batch writer stopped");
        }
        pending_ = RowBatch();
    }

    DbManager db_;
    std::string table_;
    std::shared_ptr<EventSink> events_;
    std::shared_ptr<const std::atomic<bool>> cancel_;
    std::shared_ptr<const ColumnNames> names_;
    // The widths records reached before the table got its data columns, in order.
    std::vector<std::uint32_t> noted_widths_;
    bool columns_created_ = false;
    RowBatch pending_;
    // Rows built from the file so far, and what the page is told of them.
    std::uint64_t rows_ = 0;
    FileStamp stamp_;
    std::optional<import::ImportProgress> progress_;
    BatchQueue queue_;
    BatchWriter writer_;
    std::thread writer_thread_;
};

OriginalFile original_file(const std::string& path, const csv::ReadingReport& report,
                           const FileStamp& stamp) {
    OriginalFile facts;
    facts.path = path;
    facts.encoding = report.encoding;
    facts.bom = report.bom;
    facts.delimiter = report.delimiter;
    facts.line_break = std::string(csv::line_end_text(report.line_ending));
    facts.ends_with_line_break = report.ends_with_line_break;
    facts.size = stamp.size;
    facts.modified = stamp.modified;
    return facts;
}

} // namespace

void import_csv(DbManager db, const std::string& table, const std::string& path,
                const std::shared_ptr<EventSink>& events, ImportOptions options,
                FillingClaim claim) {
    WorkerEvent end{"emit-open", table};
    nlohmann::json report;
    try {
        // Out of scope before the event: the writer thread has ended whichever way the import did.
        Importer importer(db, table, events, claim.cancel_flag());
        const csv::ReadingReport read = importer.run(path, options);
        report = import_report_payload(table, path, read);
        // Kept while the claim holds the name, so that no rename can come in between.
        if (options.originals) {
            options.originals->put(table, original_file(path, read, importer.stamp()));
        }
    } catch (const FillingCancelled&) {
        // Told below: a cancel that came before the end wins however the import ended.
    } catch (const std::exception& error) {
        end = failure_event(FailureKind::Import, table, path, error);
    }
    if (claim.release_unless_cancelled()) {
        if (options.originals) {
            options.originals->drop(table);
        }
        end_cancelled_filling(db, table, "import", claim, *events);
        return;
    }
    // Released before the event, so that a rename sent in answer to it is not refused.
    if (!report.is_null()) {
        events->emit("emit-import-report", report);
    }
    events->emit(end.name, end.payload);
}

} // namespace tabvista
