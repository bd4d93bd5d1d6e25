// invoke_summarize over whole columns of a large sheet, next to the sqlite3 command-line tool's
// avg/count/sum of the same column on a copy of the data in the same run.
//
//   build/bench/summary_bench [rows] [repeats]      (defaults: 1000000 rows, 9 repeats)
//
// The sheet is built through the backend: a blank sheet of 4 columns, then filled by SQL. col_1
// holds numbers written as the status bar meets them (decimals, blanks, exponents, a 0x integer,
// now and then a text that is no number); col_2 plain integers with their numeric companion.
// Each request is timed once right after an edit (the kept facts of the sheet are gone then) and
// as the median of the repeats after it, with the median CPU time of the command's thread beside
// it (on a busy machine the wall time grows, the CPU time does not); times in milliseconds.
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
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

// CPU time of the calling thread: on a machine busy with other work the wall time grows, this
// does not.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// CPU time of the finished child processes so far (the sqlite3 tool and its shell).
double children_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

} // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});

    const std::string table = blank_sheet(dispatcher, *events, 4, rows);
    const std::string quoted = "\"" + table + "\"";
    const auto start = Clock::now();
    must(dispatcher, "invoke_query_console",
         {{"query", "UPDATE " + quoted +
                        " SET col_1 = CASE id % 20"
                        "   WHEN 0 THEN 'n/a' WHEN 1 THEN '' WHEN 2 THEN ' ' || (id % 977) || ' '"
                        "   WHEN 3 THEN (id % 89) || 'e2' WHEN 4 THEN '0x' || hex(id % 4096)"
                        "   ELSE printf('%.2f', ((id * 7919) % 1000003) / 100.0) END,"
                        " col_2 = (id * 37) % 100000, col_2_real = (id * 37) % 100000,"
                        " col_3 = 'item ' || (id % 13), col_4 = 'four'"}});
    std::printf("  filled by SQL (%.0f ms)\n\n", milliseconds_since(start));

    const auto summarize = [&](const json& columns, const json& order, const json& filters,
                               const json& ranges) {
        return json{{"table", table}, {"columns", columns}, {"offset", 0},     {"limit", rows},
                    {"order", order}, {"filters", filters}, {"ranges", ranges}};
    };
    const json whole = {{0, rows}};
    // A whole column around ten rows edited in the grid: eleven runs of stored rows.
    json around_edits = json::array();
    for (long i = 0, first = 0; i <= 10; ++i) {
        const long next = i < 10 ? (i + 1) * (rows / 11) : rows;
        around_edits.push_back({first, next - first});
        first = next + 1;
    }
    const json item_3 =
        json::array({{{"column", "col_3"}, {"operator", "="}, {"value", "'item 3'"}}});
    const std::string avg_col_1 = "SELECT avg(col_1), count(col_1), sum(col_1) FROM " + quoted;

    struct Case {
        std::string name;
        json args;
        std::string cli_script;
    };
    const std::vector<Case> cases = {
        {"col_1, whole column, natural order",
         summarize({"col_1"}, json::object(), json::array(), whole), avg_col_1 + ";"},
        {"col_1, around 10 edited rows",
         summarize({"col_1"}, json::object(), json::array(), around_edits), avg_col_1 + ";"},
        {"col_1, sorted by col_2_real desc",
         summarize({"col_1"}, {{"col_2_real", "desc"}}, json::array(), whole),
         avg_col_1 + " ORDER BY col_2_real DESC;"},
        {"col_1, filter col_3 = 'item 3'", summarize({"col_1"}, json::object(), item_3, whole),
         avg_col_1 + " WHERE col_3 = 'item 3';"},
        {"col_1 and col_2, whole columns",
         summarize({"col_1", "col_2"}, json::object(), json::array(), whole),
         "SELECT avg(col_1), count(col_1), sum(col_1), avg(col_2), count(col_2), sum(col_2) FROM " +
             quoted + ";"},
    };

    const auto edit = [&] {
        must(
            dispatcher, "invoke_update",
            {{"table", table}, {"list", {"UPDATE " + quoted + " SET col_4 = col_4 WHERE id = 7"}}});
    };
    double cpu_ms = 0;
    const auto time_once = [&](const json& args) {
        const auto begin = Clock::now();
        const double cpu_begin = thread_cpu_ms();
        must(dispatcher, "invoke_summarize", args);
        cpu_ms = thread_cpu_ms() - cpu_begin;
        return milliseconds_since(begin);
    };

    const std::filesystem::path file = database_copy_for_cli(dispatcher);
    std::printf("%-38s %10s %10s %10s %10s %14s %10s   %s\n", "invoke_summarize", "cells",
                "after edit", "median ms", "(cpu ms)", "sqlite3 CLI ms", "(cpu ms)", "sum");
    for (const Case& c : cases) {
        edit();
        const double cold = time_once(c.args);
        std::vector<double> times;
        std::vector<double> cpu;
        for (int i = 0; i < repeats; ++i) {
            times.push_back(time_once(c.args));
            cpu.push_back(cpu_ms);
        }
        const json result = must(dispatcher, "invoke_summarize", c.args);
        std::vector<double> cli;
        std::vector<double> cli_cpu;
        for (int r = 0; r < 3; ++r) {
            const double cpu_begin = children_cpu_ms();
            cli.push_back(sqlite3_cli(file, c.cli_script));
            cli_cpu.push_back(children_cpu_ms() - cpu_begin);
        }
        std::printf("%-38s %10lld %10.0f %10.0f %10.0f %14.0f %10.0f   %s\n", c.name.c_str(),
                    result["count"].get<long long>(), cold, median(times), median(cpu), median(cli),
                    median(cli_cpu), result["sum"].dump().c_str());
    }
    std::filesystem::remove_all(file.parent_path());
    return 0;
}
