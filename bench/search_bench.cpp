// invoke_search and invoke_select's matched count on an imported sheet, next to the sqlite3
// command-line tool scanning the same cells (lower() and instr()) on a copy of the data in the
// same run.
//
//   python3 bench/make_csv.py /tmp/mixed.csv 1000000
//   build/bench/search_bench /tmp/mixed.csv [repeats]      (default 5 repeats)
//
// The file is imported through the backend. Each request is timed once right after an edit (the
// kept counts and row order are gone then) and as the median of the repeats after it; times in
// milliseconds. Columns 6 and 10 of make_csv.py's files are Japanese, so a fifth of the cells
// take the non-ASCII way of lower-casing.
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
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
using tabvista::bench::TimedEvents;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [repeats]\n", argv[0]);
        return 2;
    }
    const std::string csv = std::filesystem::absolute(argv[1]).string();
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});

    events->restart();
    const std::string table = must(dispatcher, "invoke_open", {{"file", csv}});
    events->wait();
    const json info = must(dispatcher, "invoke_info", {{"table", table}});
    const json columns = info["columns"];
    std::printf("%s: %lld rows x %zu columns, imported in %.0f ms\n\n", csv.c_str(),
                static_cast<long long>(info["total"]), columns.size(), events->last_ms());
    const std::string quoted = "\"" + table + "\"";

    const auto search = [&](const std::string& text, std::uint64_t limit, const json& order,
                            const json& max_matches) {
        json args = {{"table", table}, {"columns", columns},       {"offset", 0}, {"limit", limit},
                     {"order", order}, {"filters", json::array()}, {"text", text}};
        if (!max_matches.is_null()) {
            args["maxMatches"] = max_matches;
        }
        return args;
    };
    const json uncapped = std::numeric_limits<std::uint64_t>::max();
    const json like_alpha =
        json::array({{{"column", "col_5"}, {"operator", "LIKE"}, {"value", "'%alpha%'"}}});
    const json counted_page = {{"table", table}, {"columns", columns},      {"offset", 0},
                               {"limit", 1000},  {"order", json::object()}, {"filters", like_alpha},
                               {"count", true}};

    // The same scan by the sqlite3 tool: every cell lower-cased and searched, row by row in the
    // same order (its lower() folds ASCII letters only, so it does less than ours).
    std::string cells_sql;
    std::string matches_sql;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string column = "\"" + columns[i].get<std::string>() + "\"";
        cells_sql += (i ? ", " : "") + column;
        matches_sql += (i ? " + " : "") + ("(instr(lower(" + column + "), 'alpha') > 0)");
    }
    const std::string natural = " ORDER BY ordinal ASC, id ASC;";
    const std::string by_number = " ORDER BY col_2_real DESC;";

    struct Case {
        std::string name;
        std::string command;
        json args;
        std::string cli_script;
    };
    const std::vector<Case> cases = {
        {"search 'alpha', whole sheet, natural order", "invoke_search",
         search("alpha", 0, json::object(), uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + natural},
        {"  same, default cap of 100,000 matches", "invoke_search",
         search("alpha", 0, json::object(), nullptr),
         "SELECT " + matches_sql + " FROM " + quoted + natural},
        {"search 'ALPHA' (same matches)", "invoke_search",
         search("ALPHA", 0, json::object(), uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + natural},
        {"search Japanese text (東京都)", "invoke_search",
         search("東京都", 0, json::object(), uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + natural},
        {"search 'zulu' (no match)", "invoke_search", search("zulu", 0, json::object(), uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + natural},
        {"search 'alpha', sorted by col_2_real desc", "invoke_search",
         search("alpha", 0, {{"col_2_real", "desc"}}, uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + by_number},
        {"search 'alpha', 1,000-row page", "invoke_search",
         search("alpha", 1000, json::object(), uncapped),
         "SELECT " + matches_sql + " FROM " + quoted + " ORDER BY ordinal ASC, id ASC LIMIT 1000;"},
        {"select 1,000 rows, LIKE '%alpha%', count", "invoke_select", counted_page,
         "SELECT count(*) FROM " + quoted + " WHERE col_5 LIKE '%alpha%';"},
        {"sqlite3 reading every cell, natural order", "", json(),
         "SELECT " + cells_sql + " FROM " + quoted + natural},
    };

    // A one-cell edit drops every kept count and row order.
    const auto edit = [&] {
        must(
            dispatcher, "invoke_update",
            {{"table", table}, {"list", {"UPDATE " + quoted + " SET col_9 = col_9 WHERE id = 7"}}});
    };
    const auto time_once = [&](const Case& c) {
        const auto start = Clock::now();
        must(dispatcher, c.command, c.args);
        return milliseconds_since(start);
    };

    const std::filesystem::path file = database_copy_for_cli(dispatcher);

    std::printf("%-45s %10s %10s %10s %14s\n", "request", "matches", "after edit", "median ms",
                "sqlite3 CLI ms");
    for (const Case& c : cases) {
        std::string matches = "";
        std::string cold = "";
        std::string warm = "";
        if (!c.command.empty()) {
            edit();
            cold = std::to_string(static_cast<long>(time_once(c)));
            std::vector<double> times;
            for (int i = 0; i < repeats; ++i) {
                times.push_back(time_once(c));
            }
            warm = std::to_string(static_cast<long>(median(times)));
            const json result = must(dispatcher, c.command, c.args);
            matches = c.command == "invoke_search"
                          ? std::to_string(result["rows"].size()) +
                                (result["capped"].get<bool>() ? "+" : "")
                          : std::to_string(result["matched"].get<long long>());
        }
        std::vector<double> cli;
        for (int r = 0; r < 3; ++r) {
            cli.push_back(sqlite3_cli(file, c.cli_script));
        }
        std::printf("%-45s %10s %10s %10s %14.0f\n", c.name.c_str(), matches.c_str(), cold.c_str(),
                    warm.c_str(), median(cli));
    }
    std::filesystem::remove_all(file.parent_path());
    return 0;
}
