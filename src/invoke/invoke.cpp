#include "invoke/invoke.hpp"

#include "invoke/args.hpp"
#include "invoke/blank_sheet.hpp"
#include "invoke/companion_index.hpp"
#include "invoke/console.hpp"
#include "invoke/export/export_request.hpp"
#include "invoke/export/export_worker.hpp"
#include "invoke/export/save_back.hpp"
#include "invoke/file_format_args.hpp"
#include "invoke/import/import_worker.hpp"
#include "invoke/import/preview.hpp"
#include "invoke/json_dump.hpp"
#include "invoke/profile.hpp"
#include "invoke/query.hpp"
#include "invoke/search.hpp"
#include "invoke/shared_sheets.hpp"
#include "invoke/summarize.hpp"
#include "invoke/update.hpp"
#include "invoke/version.hpp"

#include <exception>
#include <limits>
#include <stdexcept>

namespace tabvista {

using nlohmann::json;

namespace {

struct Context {
    const DbManager& db;
    const std::shared_ptr<EventSink>& events;
    const std::vector<std::string>& paths;
    Workers& workers;
    const std::shared_ptr<ConsoleResults>& console_results;
    const std::shared_ptr<OriginalFiles>& originals;
    bool may_defer;
};

// The indexes a page's sort and filters need, built before its statements run.
void prepare_page(Context& context, const SelectRequest& page) {
    prepare_companion_indexes(context.db, page.table, page.order, page.filters, context.may_defer);
}

// The answer of commands without a result. An ok Outcome must hold JSON text, which an empty
// string is not.
const std::string kNull = "null";

// ---- Sheets: opening, creating, renaming and removing them; the storage mode -----------------

std::string init(Context& context, const Args&) {
    if (context.paths.empty()) {
        throw std::runtime_error("引数にファイルパスを指定してください");
    }
    return dump_json(context.paths);
}

std::string version(Context&, const Args&) {
    return dump_json(kProgramVersion);
}

std::string open_file(Context& context, const Args& args) {
    std::string file = args.string("file");
    ImportOptions options;
    options.choice.encoding = optional_encoding_arg(args, "encoding");
    options.choice.delimiter = optional_delimiter_arg(args, "delimiter");
    options.originals = context.originals;
    std::string table = DbManager::new_table_name();
    // Claimed before the answer: the page learns the name from it and may send a rename or a
    // removal at once.
    auto claim = std::make_shared<FillingClaim>(context.db.claim_for_filling(table));
    context.workers.spawn([db = context.db, events = context.events, table, file, claim,
                           options = std::move(options)] {
        import_csv(db, table, file, events, options, std::move(*claim));
    });
    return dump_json(table);
}

std::string preview(Context&, const Args& args) {
    const std::string file = args.string("file");
    csv::ReadingChoice choice;
    choice.encoding = optional_encoding_arg(args, "encoding");
    choice.delimiter = optional_delimiter_arg(args, "delimiter");
    const std::uint64_t limit = args.optional_u64("limit").value_or(kPreviewDefaultRows);
    return preview_json(preview_csv(
        file, choice, static_cast<std::size_t>(std::min<std::uint64_t>(limit, kPreviewMaxRows))));
}

std::string create_sheet(Context& context, const Args& args) {
    const std::uint32_t columns = args.u32("column");
    const std::uint32_t rows = args.u32("record");
    std::string table = DbManager::new_table_name();
    auto claim = std::make_shared<FillingClaim>(context.db.claim_for_filling(table));
    context.workers.spawn([db = context.db, events = context.events, table, columns, rows, claim] {
        create_blank_sheet(db, table, columns, rows, events, std::move(*claim));
    });
    return dump_json(table);
}

std::string cancel_import(Context& context, const Args& args) {
    const std::string table = args.string("table");
    const bool cancelled = context.db.cancel_filling(table);
    if (cancelled) {
        context.originals->drop(table);
    }
    return cancelled ? "true" : "false";
}

std::string remove_sheet(Context& context, const Args& args) {
    const std::string table = args.string("table");
    context.db.remove_table(table);
    context.originals->drop(table);
    return kNull;
}

std::string rename_sheet(Context& context, const Args& args) {
    const std::string old_name = args.string("old");
    const std::string new_name = args.string("new");
    context.db.rename_table(old_name, new_name);
    context.originals->rename(old_name, new_name);
    return kNull;
}

std::string to_file_base(Context& context, const Args& args) {
    context.db.switch_to_file(args.string("file"));
    return kNull;
}

std::string to_memory_base(Context& context, const Args&) {
    context.db.switch_to_memory();
    return kNull;
}

// ---- Pages: reading, searching and summing what a page shows; edits; the export ------------

std::string info(Context& context, const Args& args) {
    return sheet_info(context.db, args.string("table"));
}

std::string select_rows(Context& context, const Args& args) {
    const SelectRequest request = decode_select_request(args);
    const bool count = args.optional_bool("count").value_or(false);
    prepare_page(context, request);
    return select_page(context.db, request, count);
}

std::string search_rows(Context& context, const Args& args) {
    const SearchRequest request = decode_search_request(args);
    prepare_page(context, request.page);
    return search_page(context.db, request);
}

std::string summarize_rows(Context& context, const Args& args) {
    const SummarizeRequest request = decode_summarize_request(args);
    prepare_page(context, request.page);
    return summary_json(summarize_page(context.db, request));
}

std::string profile_rows(Context& context, const Args& args) {
    return profile_json(profile_column(context.db, decode_profile_request(args)));
}

std::string update_rows(Context& context, const Args& args) {
    args.string("table"); // required, though every statement names its table itself
    apply_edits(context.db, args.strings("list"));
    return kNull;
}

std::string export_rows(Context& context, const Args& args) {
    ExportRequest request = decode_export_request(args);
    // The shown page's rows are read as its page reads them, with the same indexes.
    if (!request.all) {
        prepare_companion_indexes(context.db, request.table, request.order, request.filters,
                                  context.may_defer);
    }
    // Numbered as commands arrive, one after another: the export asked for last is the one whose
    // file stays, whichever ends last.
    request.sequence = next_export_sequence();
    context.workers.spawn([db = context.db, events = context.events, request = std::move(request)] {
        export_csv(db, request, events);
    });
    return kNull;
}

// The file a sheet was opened from, and writing the sheet back over it. Refused while the sheet
// is being filled: its rows and the facts of its file are not complete yet.
void refuse_while_filling(Context& context, const std::string& table) {
    if (context.db.is_filling(table)) {
        throw std::runtime_error("シート「" + table +
                                 "」はまだ読み込み中です。読み込みが終わってからもう一度お試し"
                                 "ください。");
    }
}

std::string original(Context& context, const Args& args) {
    const std::string table = args.string("table");
    refuse_while_filling(context, table);
    const auto found = context.originals->find(table);
    if (!found) {
        return kNull;
    }
    return original_file_json(context.db, table, found->first);
}

std::string save_original(Context& context, const Args& args) {
    const std::string table = args.string("table");
    const std::optional<std::string> encoding = args.optional_string("encoding");
    if (encoding && *encoding != "UTF-8") {
        throw std::invalid_argument("元のファイルに上書き保存するときに指定できる文字コードは "
                                    "UTF-8 だけです（「" +
                                    *encoding + "」は指定できません）。");
    }
    refuse_while_filling(context, table);
    start_save_back(context.db, table, context.originals, encoding.has_value(), context.events,
                    context.workers);
    return kNull;
}

// ---- The SQL console -------------------------------------------------------------------------

std::string query_console(Context& context, const Args& args) {
    const std::string query = args.string("query");
    const bool header = args.optional_bool("header").value_or(false);
    const auto limit = args.optional_u64("limit");
    // It must not run beside a statement still filling a console result.
    context.console_results->wait_until_idle();
    return run_console_query(context.db, query, header, limit);
}

std::string console_run(Context& context, const Args& args) {
    return start_console_result(context.db, context.console_results, context.workers,
                                args.string("query"));
}

std::string console_rows(Context& context, const Args& args) {
    const std::uint64_t result = args.u64("result");
    const std::uint64_t offset = args.u64("offset");
    const std::uint64_t limit = args.u64("limit");
    std::optional<ResultSort> sort;
    if (const auto column = args.optional_u64("sortColumn")) {
        const bool descending = args.optional_bool("descending").value_or(false);
        // Past every column a result can have: refused as a missing column.
        sort = ResultSort{static_cast<std::uint32_t>(std::min<std::uint64_t>(
                              *column, std::numeric_limits<std::uint32_t>::max())),
                          descending};
    }
    return context.console_results->rows_json(result, offset, limit, sort);
}

std::string console_drop(Context& context, const Args& args) {
    const bool all = args.optional_bool("all").value_or(false);
    const bool stop = all ? context.console_results->drop_all()
                          : context.console_results->drop(args.u64s("results"));
    // A read whose rows nobody wants any more ends now; the store has let it go.
    if (stop) {
        context.db.interrupt_console();
    }
    return kNull;
}

std::string interrupt_console(Context& context, const Args&) {
    return context.db.interrupt_console() ? "true" : "false";
}

// ---- The open sheets, passed from the main window to the console ------------------------------

// The main window's list of its sheets goes to every window; nothing of it is kept here.
std::string share_sheets(Context& context, const Args& args) {
    context.events->emit("emit-sheets", {{"sheets", shared_sheets(args)}});
    return kNull;
}

// A console that has just opened cannot have heard the list: the main window is asked to send it.
std::string console_sheets(Context& context, const Args&) {
    context.events->emit("emit-sheets-wanted", nlohmann::json::object());
    return kNull;
}

// Each command's name and handler. A handler decodes its arguments in the command's order (the
// first missing or malformed one is the error), does the work or starts a worker, and returns
// its result as JSON text; it throws to fail the command.
using Handler = std::string (*)(Context&, const Args&);
const std::pair<std::string_view, Handler> kHandlers[] = {
    {"invoke_init", init},
    {"invoke_version", version},
    {"invoke_open", open_file},
    {"invoke_preview", preview},
    {"invoke_create_sheet", create_sheet},
    {"invoke_cancel_import", cancel_import},
    {"invoke_info", info},
    {"invoke_select", select_rows},
    {"invoke_search", search_rows},
    {"invoke_summarize", summarize_rows},
    {"invoke_profile", profile_rows},
    {"invoke_update", update_rows},
    {"invoke_remove", remove_sheet},
    {"invoke_export", export_rows},
    {"invoke_original", original},
    {"invoke_save_original", save_original},
    {"invoke_to_file_base", to_file_base},
    {"invoke_to_memory_base", to_memory_base},
    {"invoke_table_name_change", rename_sheet},
    {"invoke_query_console", query_console},
    {"invoke_console_run", console_run},
    {"invoke_console_rows", console_rows},
    {"invoke_console_drop", console_drop},
    {"invoke_interrupt_console", interrupt_console},
    {"invoke_share_sheets", share_sheets},
    {"invoke_console_sheets", console_sheets},
};

} // namespace

Dispatcher::Dispatcher(DbManager db, std::shared_ptr<EventSink> events,
                       std::vector<std::string> paths)
    : db_(std::move(db)), events_(std::move(events)), paths_(std::move(paths)) {}

Outcome Dispatcher::invoke(std::string_view command, const json& args, bool may_defer) {
    for (const auto& [name, handler] : kHandlers) {
        if (name != command) {
            continue;
        }
        Context context{db_, events_, paths_, workers_, console_results_, originals_, may_defer};
        try {
            return {true, handler(context, Args(name, args))};
        } catch (const WorkDeferred&) {
            return {false, "", true};
        } catch (const std::exception& error) {
            return {false, error.what()};
        }
    }
    return {false, "Command " + std::string(command) + " not found"};
}

} // namespace tabvista
