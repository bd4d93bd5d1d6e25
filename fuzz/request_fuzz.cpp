// Request lines as the page or a script could send them: the request reader (its nesting bound
// and the JSON parser) and the dispatcher's argument decoding and handlers must answer anything
// without fault. Only commands that stay inside the in-memory database are run; the ones that
// read or write files or start workers, and the two that run any SQL they are given, are left
// out.
//
// Every input meets the same small sheet `t`: an input that removed or renamed it (or anything
// else in the schema) is followed by a fresh database, so that the page, search and summary code
// stays within reach of the inputs after it. The sheet's cached facts are dropped before each
// input, so that what an input reaches does not depend on the inputs before it.
#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"
#include "invoke/request_line.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace {

using nlohmann::json;

class NoEvents : public tabvista::EventSink {
public:
    void emit(std::string_view, const json&) override {}
};

const std::set<std::string, std::less<>> kSafeCommands = {
    "invoke_init",         "invoke_version", "invoke_info",
    "invoke_select",       "invoke_search",  "invoke_summarize",
    "invoke_profile",      "invoke_remove",  "invoke_table_name_change",
    "invoke_share_sheets", "invoke_unknown"};

void run_console(tabvista::Dispatcher& dispatcher, const std::string& sql) {
    if (!dispatcher.invoke("invoke_query_console", {{"query", sql}}).ok)
        std::abort();
}

// Two data columns with their companions and an index on one, a deleted row, a NULL cell, a
// cell that is not UTF-8, text whose lower case is longer, numbers and a date.
std::unique_ptr<tabvista::Dispatcher> make_fixture() {
    auto made = std::make_unique<tabvista::Dispatcher>(tabvista::DbManager::create_in_memory(),
                                                       std::make_shared<NoEvents>(),
                                                       std::vector<std::string>{"a.csv"});
    run_console(*made, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
                       "deleted_at INTEGER, col_1 TEXT, col_2 TEXT, col_1_real REAL, "
                       "col_2_real REAL, col_1_date INTEGER, col_2_date INTEGER)");
    run_console(*made, "CREATE INDEX t_ordinal ON t (ordinal)");
    run_console(*made, "CREATE INDEX t_col_1_real ON t (col_1_real)");
    run_console(*made,
                "INSERT INTO t (ordinal, deleted_at, col_1, col_2, col_1_real, col_2_real, "
                "col_2_date) VALUES (1, NULL, 'a', '2024-01-05', NULL, NULL, 1704412800), "
                "(2, NULL, '10', 'x,y', 10, NULL, NULL), (3, NULL, 'ΟΔΟΣ İ', NULL, NULL, NULL, "
                "NULL), (3, 1700000000, 'gone', 'gone', NULL, NULL, NULL), (4.5, NULL, "
                "CAST(x'41ff42' AS TEXT), '-3.5', NULL, -3.5, NULL), (NULL, NULL, '', '7', NULL, "
                "7, NULL)");
    return made;
}

std::int64_t schema_version(const tabvista::Dispatcher& dispatcher) {
    // Taken for writing: that also drops the facts cached by the input before.
    auto locked = dispatcher.db().lock();
    tabvista::sqlite::Statement version = locked->prepare("PRAGMA schema_version");
    version.step();
    return version.column_int64(0);
}

struct Fixture {
    std::unique_ptr<tabvista::Dispatcher> dispatcher = make_fixture();
    std::int64_t version = schema_version(*dispatcher);

    tabvista::Dispatcher& fresh() {
        if (schema_version(*dispatcher) != version) {
            dispatcher = make_fixture();
            version = schema_version(*dispatcher);
        }
        return *dispatcher;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto read = tabvista::read_request(text, tabvista::kRequestLine);
    const auto* request = std::get_if<tabvista::Request>(&read);
    if (request == nullptr || !kSafeCommands.contains(request->name))
        return 0;
    fixture.fresh().invoke(request->name, request->args);
    return 0;
}
