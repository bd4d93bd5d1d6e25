#include "invoke/invoke.hpp"

#include "invoke/args.hpp"
#include "invoke/blank_sheet.hpp"
#include "invoke/console.hpp"
#include "invoke/export.hpp"
#include "invoke/export_request.hpp"
#include "invoke/import/import_worker.hpp"
#include "invoke/query.hpp"
#include "invoke/search.hpp"
#include "invoke/summarize.hpp"
#include "invoke/update.hpp"

#include <exception>
#include <functional>
#include <stdexcept>

namespace tabvista {

using nlohmann::json;

namespace {

struct Context {
    const DbManager& db;
    const std::shared_ptr<EventSink>& events;
    const std::vector<std::string>& paths;
    Workers& workers;
};

using Handler = std::function<std::string(Context&, const Args&)>;

std::string to_json_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

const std::string kNull = "null";

const std::vector<std::pair<std::string_view, Handler>>& handlers() {
    static const std::vector<std::pair<std::string_view, Handler>> kHandlers = {
        {"invoke_init",
         [](Context& context, const Args&) -> std::string {
             if (context.paths.empty()) {
                 throw std::runtime_error("引数にファイルパスを指定してください");
             }
             return to_json_text(context.paths);
         }},
        {"invoke_open",
         [](Context& context, const Args& args) -> std::string {
             std::string file = args.string("file");
             std::string table = DbManager::new_table_name();
             // Claimed before the answer: the page learns the name from it and may send a rename
             // or a removal at once.
             auto claim = std::make_shared<FillingClaim>(context.db.claim_for_filling(table));
             context.workers.spawn([db = context.db, events = context.events, table, file, claim] {
                 import_csv(db, table, file, events, {}, std::move(*claim));
             });
             return to_json_text(table);
         }},
        {"invoke_create_sheet",
         [](Context& context, const Args& args) -> std::string {
             const std::uint32_t columns = args.u32("column");
             const std::uint32_t rows = args.u32("record");
             std::string table = DbManager::new_table_name();
             auto claim = std::make_shared<FillingClaim>(context.db.claim_for_filling(table));
             context.workers.spawn(
                 [db = context.db, events = context.events, table, columns, rows, claim] {
                     create_blank_sheet(db, table, columns, rows, events, std::move(*claim));
                 });
             return to_json_text(table);
         }},
        {"invoke_cancel_import",
         [](Context& context, const Args& args) {
             return context.db.cancel_filling(args.string("table")) ? std::string("true")
                                                                    : std::string("false");
         }},
        {"invoke_info",
         [](Context& context, const Args& args) {
             return sheet_info(context.db, args.string("table"));
         }},
        {"invoke_select",
         [](Context& context, const Args& args) {
             const SelectRequest request = decode_select_request(args);
             const bool count = args.optional_bool("count").value_or(false);
             return select_page(context.db, request, count);
         }},
        {"invoke_search",
         [](Context& context, const Args& args) {
             return search_page(context.db, decode_search_request(args));
         }},
        {"invoke_summarize",
         [](Context& context, const Args& args) {
             return summary_json(summarize_page(context.db, decode_summarize_request(args)));
         }},
        {"invoke_update",
         [](Context& context, const Args& args) {
             args.string("table"); // required, though every statement names its table itself
             apply_edits(context.db, args.strings("list"));
             return kNull;
         }},
        {"invoke_remove",
         [](Context& context, const Args& args) {
             context.db.remove_table(args.string("table"));
             return kNull;
         }},
        {"invoke_export",
         [](Context& context, const Args& args) {
             ExportRequest request = decode_export_request(args);
             // Numbered as commands arrive, one after another: the export asked for last is the
             // one whose file stays, whichever ends last.
             request.sequence = next_export_sequence();
             context.workers.spawn(
                 [db = context.db, events = context.events, request = std::move(request)] {
                     export_csv(db, request, events);
                 });
             return kNull;
         }},
        {"invoke_to_file_base",
         [](Context& context, const Args& args) {
             context.db.switch_to_file(args.string("file"));
             return kNull;
         }},
        {"invoke_to_memory_base",
         [](Context& context, const Args&) {
             context.db.switch_to_memory();
             return kNull;
         }},
        {"invoke_table_name_change",
         [](Context& context, const Args& args) {
             const std::string old_name = args.string("old");
             const std::string new_name = args.string("new");
             context.db.rename_table(old_name, new_name);
             return kNull;
         }},
        {"invoke_query_console",
         [](Context& context, const Args& args) {
             const std::string query = args.string("query");
             const bool header = args.optional_bool("header").value_or(false);
             return run_console_query(context.db, query, header, args.optional_u64("limit"));
         }},
        {"invoke_interrupt_console",
         [](Context& context, const Args&) {
             return context.db.interrupt_console() ? std::string("true") : std::string("false");
         }},
    };
    return kHandlers;
}

} // namespace

Dispatcher::Dispatcher(DbManager db, std::shared_ptr<EventSink> events,
                       std::vector<std::string> paths)
    : db_(std::move(db)), events_(std::move(events)), paths_(std::move(paths)) {}

Outcome Dispatcher::invoke(std::string_view command, const json& args) {
    for (const auto& [name, handler] : handlers()) {
        if (name != command) {
            continue;
        }
        Context context{db_, events_, paths_, workers_};
        try {
            return {true, handler(context, Args(name, args))};
        } catch (const std::exception& error) {
            return {false, error.what()};
        }
    }
    return {false, "Command " + std::string(command) + " not found"};
}

} // namespace tabvista
