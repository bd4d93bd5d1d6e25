// Page latency on a large sheet, next to the sqlite3 command-line tool running the plain
// statements (live-row count, page, row-number pass) on the same data in the same run.
//
//   build/bench/select_bench [rows] [repeats]      (defaults: 1000000 rows, 15 repeats)
//
// The sheet is built through the backend: a blank sheet of 10 columns, then filled by SQL with
// texts and their numeric companions. Figures are medians in milliseconds, except the first sort
// by col_2_real, which builds its index: that one is timed once, next to the sqlite3 tool
// building the same index in an in-memory copy of the database (its restore of the copy not
// counted).
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tabvista::bench::Clock;
using tabvista::bench::database_copy_for_cli;
using tabvista::bench::median;
using tabvista::bench::milliseconds_since;
using tabvista::bench::must;
using tabvista::bench::sqlite3_cli;
using tabvista::bench::timed_shell;

// Unlike TimedEvents, this sink takes any event as the completion, whatever its name, and keeps
// just the latest one as name and payload text. It therefore suits a wait for a single event, not
// for a job that reports progress first.
class WaitingSink : public tabvista::EventSink {
public:
    void emit(std::string_view name, const json& payload) override {
        std::lock_guard guard(mutex_);
        last_ = std::string(name) + " " + payload.dump();
        done_ = true;
        changed_.notify_all();
    }
    std::string wait() {
        std::unique_lock guard(mutex_);
        // The flag outlives the notification, so an event emitted before wait() is called still
        // ends the wait at once, and a spurious wake-up does not.
        changed_.wait(guard, [&] { return done_; });
        // Clearing the flag makes the next wait() block until a further event. Two events emitted
        // before one wait() count as one, and the later text wins.
        done_ = false;
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::string last_;
};

// For backend requests the measured time includes parsing the JSON reply, because must() does that
// inside `work`.
double time_once(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return milliseconds_since(start);
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 15;
    auto sink = std::make_shared<WaitingSink>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), sink, {});

    std::printf("Building a %ld-row x 10-column sheet through the backend...\n", rows);
    auto start = Clock::now();
    const std::string table =
        must(dispatcher, "invoke_create_sheet", {{"column", 10}, {"record", rows}});
    const std::string created = sink->wait();
    std::printf("  blank sheet: %s (%.0f ms)\n", created.c_str(), milliseconds_since(start));
    const std::string quoted = "\"" + table + "\"";
    start = Clock::now();
    must(dispatcher, "invoke_query_console",
         {{"query", "UPDATE " + quoted +
                        " SET col_1 = 'r' || id,"
                        " col_2 = (id * 7919) % 1000003, col_2_real = (id * 7919) % 1000003,"
                        " col_3 = date(1700000000 + (id * 104729) % 300000000, 'unixepoch'),"
                        " col_4 = printf('item %d', (id * 37) % 100000),"
                        " col_5 = hex(id * 2654435761 % 4294967296),"
                        " col_6 = 'six', col_7 = 'seven', col_8 = 'eight', col_9 = 'nine',"
                        " col_10 = 'ten ' || (id % 13)"}});
    std::printf("  filled by SQL (%.0f ms)\n\n", milliseconds_since(start));

    const json columns = {"col_1", "col_2", "col_3", "col_4", "col_5",
                          "col_6", "col_7", "col_8", "col_9", "col_10"};
    const auto select = [&](std::uint64_t offset, const json& order, const json& filters) {
        return json{{"table", table}, {"columns", columns}, {"offset", offset},
                    {"limit", 1000},  {"order", order},     {"filters", filters}};
    };
    const auto like = [](const std::string& pattern) {
        return json::array({{{"column", "col_4"}, {"operator", "LIKE"}, {"value", pattern}}});
    };
    const std::uint64_t middle = static_cast<std::uint64_t>(rows / 2);
    const std::string page_columns =
        "id, col_1, col_2, col_3, col_4, col_5, col_6, col_7, col_8, col_9, col_10";
    const std::string count_sql = "SELECT count(*) FROM " + quoted + " WHERE deleted_at IS NULL;";
    const std::string positions_sql = "SELECT id, ROW_NUMBER() OVER (ORDER BY ordinal ASC, id ASC) "
                                      "AS ordinal_id FROM " +
                                      quoted + " WHERE deleted_at IS NULL;";
    const auto page_sql = [&](const std::string& where, const std::string& order,
                              std::uint64_t offset) {
        return "SELECT " + page_columns + " FROM " + quoted + " WHERE " + where +
               "deleted_at IS NULL ORDER BY " + order + " LIMIT 1000 OFFSET " +
               std::to_string(offset) + ";";
    };

    struct Case {
        std::string name;
        std::string command;
        json args;
        std::string cli_script; // the plain statements of the same request
    };
    const std::vector<Case> cases = {
        {"info", "invoke_info", {{"table", table}}, count_sql},
        {"natural order, offset 0", "invoke_select", select(0, json::object(), json::array()),
         count_sql + page_sql("", "ordinal ASC", 0) + positions_sql},
        {"natural order, offset " + std::to_string(middle), "invoke_select",
         select(middle, json::object(), json::array()),
         count_sql + page_sql("", "ordinal ASC", middle) + positions_sql},
        {"col_2_real DESC, offset " + std::to_string(middle), "invoke_select",
         select(middle, {{"col_2_real", "desc"}}, json::array()),
         count_sql + page_sql("", "\"col_2_real\" DESC", middle) + positions_sql},
        {"LIKE '%123%' (common), offset 0", "invoke_select",
         select(0, json::object(), like("'%123%'")),
         count_sql + page_sql("col_4 LIKE '%123%' AND ", "ordinal ASC", 0) + positions_sql},
        {"LIKE '%99999%' (rare), offset 0", "invoke_select",
         select(0, json::object(), like("'%99999%'")),
         count_sql + page_sql("col_4 LIKE '%99999%' AND ", "ordinal ASC", 0) + positions_sql},
    };

    // A one-row edit invalidates everything kept between pages: the first page after it pays for
    // re-reading the count and the row order.
    const auto edit = [&] {
        must(dispatcher, "invoke_update",
             {{"table", table},
              {"list", {"UPDATE " + quoted + " SET col_6 = 'edited' WHERE id = 7"}}});
    };

    // The first sort by a companion builds its index.
    const double first_sort = time_once([&] {
        must(dispatcher, "invoke_select", select(middle, {{"col_2_real", "desc"}}, json::array()));
    });

    std::printf("%-38s %12s %12s %14s\n", "request (1,000-row pages)", "median ms", "after edit",
                "sqlite3 CLI ms");
    std::vector<std::pair<std::string, std::vector<double>>> measured;
    for (const Case& c : cases) {
        edit();
        const double cold = time_once([&] { must(dispatcher, c.command, c.args); });
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            times.push_back(time_once([&] { must(dispatcher, c.command, c.args); }));
        }
        measured.push_back({c.name, {median(times), cold}});
    }

    // The same statements through the sqlite3 CLI on a file copy of the database.
    const std::filesystem::path file = database_copy_for_cli(dispatcher);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<double> cli;
        for (int r = 0; r < 3; ++r) {
            cli.push_back(sqlite3_cli(file, cases[i].cli_script));
        }
        std::printf("%-38s %12.1f %12.1f %14.1f\n", measured[i].first.c_str(),
                    measured[i].second[0], measured[i].second[1], median(cli));
    }
    // The peer builds the same index in an in-memory copy of the database.
    const double cli_index = timed_shell("sqlite3 :memory: -cmd \".restore '" + file.string() +
                                         "'\" -cmd '.timer off' "
                                         "'CREATE INDEX peer ON " +
                                         quoted + " (col_2_real)' > /dev/null");
    const double cli_restore = timed_shell("sqlite3 :memory: -cmd \".restore '" + file.string() +
                                           "'\" 'SELECT 1' > /dev/null");
    std::printf("%-38s %12.1f %12s %14.1f\n", "first col_2_real DESC (index built)", first_sort, "",
                cli_index - cli_restore);
    std::filesystem::remove_all(file.parent_path());
    return 0;
}
