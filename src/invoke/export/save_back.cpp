/*
 * Answers what saving a sheet over its original file would involve, and runs that save as an
 * export on a worker. Both paths build their request from the stored facts through
 * save_back_request, so unmappable characters are counted with the settings a save in the file's
 * own encoding would use. The columns are read under a lock that is released before the counting
 * or the worker starts. Once the file is written, the worker renews the facts that changed_on_disk
 * compares with the disk.
 */
#include "invoke/export/save_back.hpp"

#include "db_manager/sheet_layout.hpp"
#include "db_manager/utf8.hpp"
#include "invoke/export/export_worker.hpp"
#include "invoke/json_dump.hpp"
#include "invoke/sheet_reader.hpp"
#include "invoke/workers.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace tabvista {

namespace {

ExportEncoding export_encoding(encoding::Encoding encoding) {
    switch (encoding) {
    case encoding::Encoding::ShiftJis:
        return ExportEncoding::ShiftJis;
    case encoding::Encoding::EucJp:
        return ExportEncoding::EucJp;
    case encoding::Encoding::Utf16Le:
        return ExportEncoding::Utf16Le;
    case encoding::Encoding::Utf16Be:
        return ExportEncoding::Utf16Be;
    case encoding::Encoding::Utf8:
        break;
    }
    return ExportEncoding::Utf8;
}

// Only a lone "\n" or "\r" is told apart; any other text, "\r\n" and an empty string included,
// gives CR LF.
LineEnding line_ending(const std::string& line_break) {
    if (line_break == "\n") {
        return LineEnding::Lf;
    }
    if (line_break == "\r") {
        return LineEnding::Cr;
    }
    return LineEnding::CrLf;
}

std::string line_ending_name(const std::string& line_break) {
    switch (line_ending(line_break)) {
    case LineEnding::Lf:
        return "LF";
    case LineEnding::Cr:
        return "CR";
    case LineEnding::CrLf:
        break;
    }
    return "CRLF";
}

// The sheet's data columns in column order, and its live rows.
struct SheetShape {
    std::vector<std::string> columns;
    std::int64_t rows = 0;
};

// The row count and the column names come from one hold of the lock, so they describe the same
// state of the sheet.
SheetShape sheet_shape(const DbManager& db, const std::string& table) {
    auto locked = db.lock_for_reading();
    SheetReader sheet(locked, table);
    SheetShape shape;
    shape.rows = sheet.total();
    sqlite::Statement columns = locked->prepare("SELECT name FROM pragma_table_info(?)");
    columns.bind(1, std::string_view(table));
    while (columns.step()) {
        const std::string_view name = columns.column_text(0);
        if (is_text_column_name(name)) {
            shape.columns.emplace_back(name);
        }
    }
    return shape;
}

// Leaves `sequence` to the caller: start_save_back sets it, while counting places no file and
// needs none.
ExportRequest save_back_request(const std::string& table, const OriginalFile& facts,
                                std::vector<std::string> columns) {
    ExportRequest request;
    request.filename = facts.path;
    request.table = table;
    request.columns = std::move(columns);
    request.all = true;
    request.encoding = export_encoding(facts.encoding);
    request.bom = facts.bom;
    request.delimiter = facts.delimiter;
    request.line_ending = line_ending(facts.line_break);
    request.final_line_break = facts.ends_with_line_break;
    request.quote_mode = QuoteMode::Required;
    return request;
}

// A file that cannot be stamped, for instance because it was deleted, counts as changed. Times are
// compared to the nanosecond, so a rewrite of the same size within the same second can still show.
bool changed_on_disk(const OriginalFile& facts) {
    const std::optional<FileStamp> now = file_stamp(facts.path);
    return !now || now->size != facts.size || now->modified.tv_sec != facts.modified.tv_sec ||
           now->modified.tv_nsec != facts.modified.tv_nsec;
}

} // namespace

std::string original_file_json(const DbManager& db, const std::string& table,
                               const OriginalFile& facts) {
    SheetShape shape = sheet_shape(db, table);
    const bool changed = changed_on_disk(facts);
    UnmappableTally unmappable;
    // The Unicode encodings can hold every character, so for them the rows are not read and the
    // tally stays at zero.
    if (facts.encoding == encoding::Encoding::ShiftJis ||
        facts.encoding == encoding::Encoding::EucJp) {
        unmappable =
            count_unmappable(db, save_back_request(table, facts, std::move(shape.columns)));
    }
    nlohmann::json samples = nlohmann::json::array();
    // Each sample goes out as UTF-8 text; a bare char32_t would become a number in the JSON.
    for (const char32_t code_point : unmappable.samples()) {
        std::string text;
        utf8::append(text, code_point);
        samples.push_back(std::move(text));
    }
    return dump_json(nlohmann::json{
        {"file", facts.path},
        {"encoding", std::string(encoding::name(facts.encoding))},
        {"bom", facts.bom},
        {"delimiter", std::string(1, facts.delimiter)},
        {"lineEnding", line_ending_name(facts.line_break)},
        {"rows", shape.rows},
        {"changed", changed},
        {"unmappable", unmappable.count()},
        {"samples", std::move(samples)},
    });
}

void start_save_back(const DbManager& db, const std::string& table,
                     const std::shared_ptr<OriginalFiles>& originals, bool as_utf8,
                     const std::shared_ptr<EventSink>& events, Workers& workers) {
    const auto found = originals->find(table);
    if (!found) {
        throw std::runtime_error("このシートはファイルから開いたものではないため、元のファイルに"
                                 "上書き保存できません。");
    }
    // A copy, so choosing UTF-8 alters the stored facts only through renew, after the file is
    // written.
    OriginalFile facts = found->first;
    if (as_utf8) {
        facts.encoding = encoding::Encoding::Utf8;
        facts.bom = true;
    }
    ExportRequest request = save_back_request(table, facts, sheet_shape(db, table).columns);
    // Taken before the worker starts, so it follows the order of the requests and not of the
    // threads: if saves 7 and 8 go to one file and 8 ends first, 7 does not replace it.
    request.sequence = next_export_sequence();
    workers.spawn([db, events, originals, entry = found->second, facts = std::move(facts),
                   request = std::move(request)]() mutable {
        export_csv(db, request, events, [&] {
            // The file just written is the sheet's original from now on.
            if (const std::optional<FileStamp> stamp = file_stamp(facts.path)) {
                facts.size = stamp->size;
                facts.modified = stamp->modified;
            }
            originals->renew(entry, facts);
        });
    });
}

} // namespace tabvista
