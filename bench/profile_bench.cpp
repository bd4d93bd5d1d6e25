// invoke_profile over each column of a large sheet, next to the sqlite3 command-line tool running
// the same aggregates on a copy of the data in the same run; then the waits of the window's pages
// asked every 100 ms while profiles run on the window's own command threads.
//
//   build/bench/profile_bench [rows] [repeats]      (defaults: 1000000 rows, 3 repeats)
//
// The sheet is built through the backend: a blank sheet of 4 columns, then filled by SQL with
// the companions the import would give. col_1 holds decimals (a blank now and then), col_2 dates
// over about 25 years, col_3 text of 5,000 distinct values, col_4 text that differs on every row.
// Each profile is timed once right after an edit (the kept facts of the sheet are gone then) and
// as the median of the repeats; times in milliseconds.
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/invoke.hpp"
#include "shell/command_thread.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using nlohmann::json;
using tabvista::bench::blank_sheet;
using tabvista::bench::Clock;
using tabvista::bench::database_copy_for_cli;
using tabvista::bench::median;
using tabvista::bench::milliseconds_since;
using tabvista::bench::must;
using tabvista::bench::sqlite3_cli;
using tabvista::bench::TimedEvents;

// The statements a user would type for the same figures: rows, empty cells, distinct texts,
// the numbers' and the dates' count, range and mean, the median by ORDER BY … LIMIT … OFFSET,
// and the ten most common texts.
std::string cli_script(const std::string& quoted, const std::string& column,
                       const std::string& condition) {
    const std::string where = " WHERE deleted_at IS NULL" + condition;
    const std::string real = column + "_real";
    const std::string date = column + "_date";
    return "SELECT count(*), count(CASE WHEN " + column + " IS NULL OR " + column +
           " = '' THEN 1 END), count(DISTINCT NULLIF(" + column + ", '')), count(" + real +
           "), min(" + real + "), max(" + real + "), avg(" + real + "), count(" + date + "), min(" +
           date + "), max(" + date + ") FROM " + quoted + where + ";\n" +
           "SELECT avg(v) FROM (SELECT " + real + " AS v FROM " + quoted + where + " AND " + real +
           " IS NOT NULL ORDER BY " + real + " LIMIT 2 - (SELECT count(" + real + ") FROM " +
           quoted + where + ") % 2 OFFSET ((SELECT count(" + real + ") FROM " + quoted + where +
           ") - 1) / 2);\n" + "SELECT " + column + ", count(*) AS n FROM " + quoted + where +
           " AND " + column + " <> '' GROUP BY " + column + " ORDER BY n DESC, " + column +
           " LIMIT 10;";
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});

    const std::string table = blank_sheet(dispatcher, *events, 4, rows);
    const std::string quoted = "\"" + table + "\"";
    const auto start = Clock::now();
    must(dispatcher, "invoke_query_console",
         {{"query", "UPDATE " + quoted +
                        " SET col_1 = CASE WHEN id % 50 = 0 THEN '' ELSE printf('%.2f', "
                        "((id * 7919) % 1000003) / 100.0) END,"
                        " col_1_real = CASE WHEN id % 50 = 0 THEN NULL ELSE "
                        "round(((id * 7919) % 1000003) / 100.0, 2) END,"
                        " col_2 = date('2000-01-01', '+' || ((id * 13) % 9000) || ' days'),"
                        " col_2_date = unixepoch('2000-01-01', '+' || ((id * 13) % 9000) || "
                        "' days'),"
                        " col_3 = 'item ' || ((id * 31) % 5000), col_4 = 'unique ' || id"}});
    std::printf("  filled by SQL (%.0f ms)\n\n", milliseconds_since(start));

    struct Case {
        std::string name;
        std::string column;
        json filters;
        std::string condition;
    };
    const std::vector<Case> cases = {
        {"col_1 decimals", "col_1", json::array(), ""},
        {"col_2 dates", "col_2", json::array(), ""},
        {"col_3 text, 5,000 values", "col_3", json::array(), ""},
        {"col_4 text, every row differs", "col_4", json::array(), ""},
        {"col_1, filter col_1_real > 5000", "col_1",
         json::array({{{"column", "col_1_real"}, {"operator", ">"}, {"value", "5000"}}}),
         " AND col_1_real > 5000"},
        {"col_2, filter col_3 LIKE '%7%'", "col_2",
         json::array({{{"column", "col_3"}, {"operator", "LIKE"}, {"value", "'%7%'"}}}),
         " AND col_3 LIKE '%7%'"},
    };
    const auto profile_args = [&](const Case& c) {
        return json{{"table", table}, {"column", c.column}, {"filters", c.filters}};
    };
    const auto edit = [&] {
        must(
            dispatcher, "invoke_update",
            {{"table", table}, {"list", {"UPDATE " + quoted + " SET col_4 = col_4 WHERE id = 7"}}});
    };

    const std::filesystem::path file = database_copy_for_cli(dispatcher);
    std::printf("%-34s %9s %10s %10s %14s   %s\n", "invoke_profile", "rows", "after edit",
                "median ms", "sqlite3 CLI ms", "distinct / numeric median / date period");
    for (const Case& c : cases) {
        edit();
        auto begin = Clock::now();
        json result = must(dispatcher, "invoke_profile", profile_args(c));
        const double cold = milliseconds_since(begin);
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            begin = Clock::now();
            result = must(dispatcher, "invoke_profile", profile_args(c));
            times.push_back(milliseconds_since(begin));
        }
        std::vector<double> cli;
        for (int r = 0; r < repeats; ++r) {
            cli.push_back(sqlite3_cli(file, cli_script(quoted, c.column, c.condition)));
        }
        const std::string detail =
            std::to_string(result["distinct"].get<long long>()) + " / " +
            (result["numeric"].is_null() ? "-" : result["numeric"]["median"].dump()) + " / " +
            (result["date"].is_null() ? "-" : result["date"]["period"].get<std::string>());
        std::printf("%-34s %9lld %10.0f %10.0f %14.0f   %s\n", c.name.c_str(),
                    result["rows"].get<long long>(), cold, median(times), median(cli),
                    detail.c_str());
    }
    std::filesystem::remove_all(file.parent_path());

    // The window's lanes: profiles on the long-work lane, a 256-row page every 100 ms on the
    // command lane, each page's wait from its post to its answer.
    std::printf("\nPages asked every 100 ms while profiles run (the window's command threads):\n");
    tabvista::shell::CommandThread commands(dispatcher);
    std::vector<double> waits;
    double profiles_ms = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            edit();
            std::promise<void> done;
            std::future<void> finished = done.get_future();
            const auto began = Clock::now();
            commands.post("invoke_profile", profile_args(c), [&](tabvista::Outcome outcome) {
                if (!outcome.ok) {
                    std::fprintf(stderr, "invoke_profile failed: %s\n", outcome.text.c_str());
                    std::exit(1);
                }
                done.set_value();
            });
            for (long page = 0;
                 finished.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready;
                 ++page) {
                std::promise<double> answered;
                std::future<double> wait = answered.get_future();
                const auto asked = Clock::now();
                const json args = {{"table", table},
                                   {"columns", {"col_1", "col_2", "col_3", "col_4"}},
                                   {"offset", (page * 7919 * 256) % rows},
                                   {"limit", 256},
                                   {"order", json::object()},
                                   {"filters", json::array()}};
                commands.post("invoke_select", args, [&](tabvista::Outcome outcome) {
                    if (!outcome.ok) {
                        std::fprintf(stderr, "invoke_select failed: %s\n", outcome.text.c_str());
                        std::exit(1);
                    }
                    answered.set_value(milliseconds_since(asked));
                });
                waits.push_back(wait.get());
            }
            profiles_ms += milliseconds_since(began);
        }
    }
    if (waits.empty()) {
        std::printf("  no page was asked: every profile ended within 100 ms\n");
        return 0;
    }
    std::printf("  %zu pages during %.0f ms of profiles: longest wait %.1f ms, median %.1f ms\n",
                waits.size(), profiles_ms, *std::max_element(waits.begin(), waits.end()),
                median(waits));
    return 0;
}
