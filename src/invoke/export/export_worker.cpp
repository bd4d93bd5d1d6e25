#include "invoke/export/export_worker.hpp"

#include "db_manager/sheet_layout.hpp"
#include "encoding/encoding.hpp"
#include "invoke/export/csv_line.hpp"
#include "invoke/export/export_report.hpp"
#include "invoke/export/output_file.hpp"
#include "invoke/failure_reason.hpp"
#include "invoke/file_path.hpp"
#include "invoke/json_text.hpp"
#include "invoke/sheet_reader.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabvista {

namespace {

using csv_export::LineWriter;
using csv_export::OutputFile;

// The rows to write, as the page statement reads them: every live row in natural order, or
// without `all` the rows the page with the same sort, filters, offset and limit shows (a limit of
// 0 means every row, as for a page).
SelectRequest rows_request(const ExportRequest& request) {
    SelectRequest rows;
    rows.table = request.table;
    rows.columns = request.columns;
    if (!request.all) {
        rows.offset = request.offset;
        rows.limit = request.limit;
        rows.order = request.order;
        rows.filters = request.filters;
    }
    return rows;
}

// The ids of the rows to write, in the order they are written, read by the page statement under
// one hold of the lock: the sort happens once, and a sort key or a requested column the sheet
// lacks fails here with SQLite's message, before any row is written.
std::vector<std::int64_t> rows_to_write(const DbManager& db, const ExportRequest& request) {
    auto locked = db.lock_for_reading_after_commands();
    SheetReader sheet(locked, request.table);
    SelectRequest rows = rows_request(request);
    sheet.page(rows);
    // The ids alone: the page statement then walks an index without visiting the table.
    rows.columns.clear();
    sqlite::Statement page = sheet.page(rows);
    std::vector<std::int64_t> ids;
    while (page.step()) {
        ids.push_back(page.column_int64(0));
    }
    return ids;
}

// How long one block of rows may hold the connection: a page the window asks for meanwhile
// waits at most about this long, and the lock is let go between blocks.
constexpr auto kBlockHold = std::chrono::milliseconds(20);
// The most rows one block reads: one statement reads them all, by id.
constexpr std::size_t kBlockRows = 4096;

// The statement reading a block's rows by id: result column 0 the id, then the requested
// columns, in the order of the ids in its one parameter, a JSON list (json_each yields the list
// in order, and CROSS JOIN keeps it as the outer loop). One statement for a block of rows rather
// than one per row: a statement run per row costs twice the export.
std::string block_statement(const ExportRequest& request) {
    std::string sql = "SELECT sheet.id";
    for (const std::string& column : request.columns) {
        sql += ", sheet." + quote_identifier(column);
    }
    return sql + " FROM json_each(?) AS list CROSS JOIN " + quote_identifier(request.table) +
           " AS sheet ON sheet.id = list.value WHERE sheet." + std::string(kLiveRow);
}

std::string json_list(const std::int64_t* ids, std::size_t count) {
    std::string list = "[";
    char digits[24];
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            list.push_back(',');
        }
        list.append(digits, std::to_chars(digits, digits + sizeof digits, ids[i]).ptr);
    }
    list.push_back(']');
    return list;
}

// Writes the rows of a list of ids in blocks. Each block is read, formed and encoded under one
// hold of the lock and written to the file with the lock released: a slow disk or a named pipe
// whose reader stalls holds up this export alone, never the window. A row deleted since the ids
// were read is left out; one edited meanwhile is written as it is now.
template <class Output> class RowBlocks {
public:
    RowBlocks(const ExportRequest& request, Output& out, UnmappableTally& unmappable)
        : request_(request), out_(out), sql_(block_statement(request)),
          lines_(request, request.delimiter, unmappable), fields_(request.columns.size()),
          repaired_(request.columns.size()) {}

    // Returns the number of blank rows left out.
    std::uint64_t write(const DbManager& db, const std::vector<std::int64_t>& ids) {
        // Without columns every row is blank.
        if (request_.columns.empty()) {
            return ids.size();
        }
        std::size_t next = 0;
        while (next < ids.size()) {
            next = read_block(db, ids, next, std::min(ids.size(), next + kBlockRows));
            out_.flush();
        }
        return blank_rows_;
    }

private:
    // Reads the rows of ids[next, end) into the output's buffer under one hold of the lock, until
    // the hold has lasted kBlockHold or the buffer is full; returns the place of the first id not
    // read.
    std::size_t read_block(const DbManager& db, const std::vector<std::int64_t>& ids,
                           std::size_t next, std::size_t end) {
        auto locked = db.lock_for_reading_after_commands();
        const auto hold_until = std::chrono::steady_clock::now() + kBlockHold;
        sqlite::Statement rows = locked->prepare(sql_);
        rows.bind(1, json_list(ids.data() + next, end - next));
        for (std::size_t read = 1; rows.step(); ++read) {
            // Rows deleted since the ids were read are not there: their ids are passed over.
            const std::int64_t id = rows.column_int64(0);
            while (next < end && ids[next] != id) {
                ++next;
            }
            if (next == end) {
                throw std::logic_error("the rows of a block came out of order");
            }
            ++next;
            take_row(rows);
            // The clock is read every 64 rows: a row takes a microsecond or two.
            if (out_.full() || (read % 64 == 0 && std::chrono::steady_clock::now() >= hold_until)) {
                return next;
            }
        }
        // Read to its end, the block's other ids were deleted rows.
        return end;
    }

    // Blank rows are left out: a file of them would read back as nothing anyway.
    void take_row(sqlite::Statement& rows) {
        if (read_fields(rows)) {
            ++blank_rows_;
        } else {
            lines_.write(fields_, out_.buffer());
        }
    }

    // Reads the current row's requested values (result columns 1 on) into fields_ (NULL as empty
    // text, text that is not UTF-8 with U+FFFD for its bad bytes, repaired into repaired_, as the
    // page shows it); returns whether every one is empty. A value that is neither NULL nor text
    // ends the export.
    bool read_fields(sqlite::Statement& rows) {
        bool blank = true;
        for (std::size_t c = 0; c < request_.columns.size(); ++c) {
            const int index = 1 + static_cast<int>(c);
            switch (rows.column_type(index)) {
            case sqlite::ValueType::Null:
                fields_[c] = {};
                break;
            case sqlite::ValueType::Text:
                fields_[c] = rows.column_text(index);
                if (!json_text::is_valid_utf8(fields_[c])) {
                    json_text::to_valid_utf8(fields_[c], repaired_[c]);
                    fields_[c] = repaired_[c];
                }
                break;
            default:
                throw std::runtime_error(
                    "column `" + request_.columns[c] + "` holds a value of type " +
                    std::string(sqlite::value_type_name(rows.column_type(index))) + ", not text");
            }
            blank = blank && fields_[c].empty();
        }
        return blank;
    }

    const ExportRequest& request_;
    Output& out_;
    const std::string sql_;
    LineWriter lines_;
    std::vector<std::string_view> fields_;
    std::vector<std::string> repaired_;
    std::uint64_t blank_rows_ = 0;
};

// Where the lines go when only the characters the encoding lacks are counted: nowhere.
class DiscardedOutput {
public:
    std::string& buffer() noexcept { return buffer_; }
    bool full() const noexcept { return buffer_.size() >= (std::size_t{1} << 20); }
    void flush() noexcept { buffer_.clear(); }

private:
    std::string buffer_;
};

// The mark of the encodings that have one: UTF-8 and UTF-16.
std::string_view byte_order_mark(ExportEncoding encoding) {
    switch (encoding) {
    case ExportEncoding::Utf8:
        return encoding::byte_order_mark(encoding::Encoding::Utf8);
    case ExportEncoding::Utf16Le:
        return encoding::byte_order_mark(encoding::Encoding::Utf16Le);
    case ExportEncoding::Utf16Be:
        return encoding::byte_order_mark(encoding::Encoding::Utf16Be);
    default:
        return {};
    }
}

} // namespace

UnmappableTally count_unmappable(const DbManager& db, const ExportRequest& request) {
    DiscardedOutput out;
    UnmappableTally unmappable;
    RowBlocks(request, out, unmappable).write(db, rows_to_write(db, request));
    return unmappable;
}

void export_csv(DbManager db, const ExportRequest& request,
                const std::shared_ptr<EventSink>& events, const std::function<void()>& written) {
    try {
        require_plain_path(request.filename);
        OutputFile out(request.filename, request.sequence);
        if (request.bom) {
            out.buffer() += byte_order_mark(request.encoding);
            out.flush();
        }
        const std::vector<std::int64_t> ids = rows_to_write(db, request);
        UnmappableTally unmappable;
        const std::uint64_t blank_rows = RowBlocks(request, out, unmappable).write(db, ids);
        out.commit();
        if (written) {
            written();
        }
        events->emit("emit-export-report", export_report_payload(request.filename, request.table,
                                                                 unmappable, blank_rows));
        events->emit("emit-finish", nullptr);
    } catch (const std::exception& error) {
        const WorkerEvent failed =
            failure_event(FailureKind::Export, request.table, request.filename, error);
        events->emit(failed.name, failed.payload);
    }
}

} // namespace tabvista
