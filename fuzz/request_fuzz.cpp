// Request lines as the page or a script could send them: the nesting bound, the JSON parser and
// the dispatcher's argument decoding and handlers must answer anything without fault. Only
// commands that stay inside the in-memory database are run; the ones that read or write files or
// start workers, and the two that run any SQL they are given, are left out.
#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"
#include "invoke/json_depth.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

class NoEvents : public tabvista::EventSink {
public:
    void emit(std::string_view, const json&) override {}
};

const std::set<std::string, std::less<>> kSafeCommands = {
    "invoke_init",   "invoke_info",      "invoke_select",
    "invoke_search", "invoke_summarize", "invoke_remove",
    "invoke_table_name_change",          "invoke_unknown"};

tabvista::Dispatcher& dispatcher() {
    static tabvista::Dispatcher instance = [] {
        tabvista::DbManager db = tabvista::DbManager::create_in_memory();
        tabvista::Dispatcher made(db, std::make_shared<NoEvents>(), {"a.csv"});
        // One small sheet for the page commands to find.
        made.invoke("invoke_query_console",
                    {{"query", "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, ordinal REAL, "
                               "deleted_at INTEGER, col_1 TEXT, col_1_real REAL, col_1_date REAL)"}});
        made.invoke("invoke_query_console",
                    {{"query", "INSERT INTO t (ordinal, col_1, col_1_real) VALUES (1, 'a', NULL), "
                               "(2, '10', 10), (3, 'ΟΔΟΣ İ', NULL)"}});
        return made;
    }();
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (tabvista::json_nests_deeper_than(text, tabvista::kMaxRequestDepth)) return 0;
    const json request = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!request.is_object()) return 0;
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return 0;
    const std::string& name = cmd->get_ref<const std::string&>();
    if (!kSafeCommands.contains(name)) return 0;
    const auto args = request.find("args");
    static const json kNoArgs = json::object();
    dispatcher().invoke(name, args != request.end() ? *args : kNoArgs);
    return 0;
}
