// Import of a wide CSV file into an empty database and into one that already holds other sheets
// as wide, to show whether a sheet's cost depends on the sheets already open.
//
//   build/bench/wide_import_bench [COLUMNS] [ROWS] [OPEN_SHEETS] [REPEATS]
//
// Defaults: 650 columns, 2,000 rows, 10 open sheets, 3 repeats. The file is written to a temporary
// folder: numbers, dates and text in turn across the columns, so that every companion is filled
// somewhere. Prints the time from invoke_open to "emit-first" and to "emit-open" of each run:
// the file alone in a fresh database (REPEATS times), then with OPEN_SHEETS sheets of it open
// (REPEATS times, the new sheet removed after each run so that every run finds the same sheets).
// Those open sheets are one import of the file and copies of it made by SQL: the same table
// definition, rows and indexes under other names. A later import sees nothing else of them, and
// copying adds no column by ALTER TABLE, so the set-up stays short even where each import gets
// slower with every sheet already open. Then the two medians and their ratio, and the sqlite3
// tool's plain .import of the same file with the ratio of the import alone to it.
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;
using tabvista::bench::must;
using tabvista::bench::TimedEvents;

struct Run {
    double first_ms;
    double open_ms;
};

void write_csv(const std::filesystem::path& path, int columns, int rows) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (int r = 1; r <= rows; ++r) {
        line.clear();
        for (int c = 1; c <= columns; ++c) {
            if (c > 1) {
                line += ',';
            }
            switch (c % 3) {
            case 0:
                line += std::to_string(r * c % 100000) + "." + std::to_string(c % 10);
                break;
            case 1:
                line += "2024-" + std::to_string(10 + r % 3) + "-" + std::to_string(10 + c % 19);
                break;
            default:
                line += "v" + std::to_string(r) + "_" + std::to_string(c);
            }
        }
        line += '\n';
        out << line;
    }
}

// Opens the file and waits until the sheet is complete; returns the table and the times.
std::pair<std::string, Run> timed_import(tabvista::Dispatcher& dispatcher, TimedEvents& events,
                                         const std::string& csv) {
    events.restart();
    const std::string table = must(dispatcher, "invoke_open", {{"file", csv}});
    events.wait();
    return {table, Run{events.first_ms(), events.last_ms()}};
}

json console(tabvista::Dispatcher& dispatcher, const std::string& query) {
    return must(dispatcher, "invoke_query_console", {{"query", query}});
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The table's stored definition and indexes under the new name, with its rows. Table names are
// "T" and 8 random letters and digits, found nowhere else in the statements.
void copy_sheet(tabvista::Dispatcher& dispatcher, const std::string& table,
                const std::string& copy) {
    const json statements =
        console(dispatcher, "SELECT sql FROM sqlite_master WHERE tbl_name = '" + table +
                                "' AND sql IS NOT NULL ORDER BY type = 'index', rowid");
    for (std::size_t i = 0; i < statements.size(); ++i) {
        console(dispatcher, replace_all(statements[i][0].get<std::string>(), table, copy));
        if (i == 0) {
            console(dispatcher, "INSERT INTO \"" + copy + "\" SELECT * FROM \"" + table + "\"");
        }
    }
}

void print_run(const char* label, int index, const Run& run) {
    std::printf("  %s %d: emit-first %.0f ms, emit-open %.0f ms\n", label, index, run.first_ms,
                run.open_ms);
    std::fflush(stdout);
}

double median_open_ms(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.open_ms < b.open_ms; });
    const std::size_t n = runs.size();
    return n % 2 == 1 ? runs[n / 2].open_ms : (runs[n / 2 - 1].open_ms + runs[n / 2].open_ms) / 2;
}

int argument(int argc, char** argv, int index, int fallback) {
    return argc > index ? std::max(1, std::atoi(argv[index])) : fallback;
}

} // namespace

int main(int argc, char** argv) {
    const int columns = argument(argc, argv, 1, 650);
    const int rows = argument(argc, argv, 2, 2000);
    const int open_sheets = argument(argc, argv, 3, 10);
    const int repeats = argument(argc, argv, 4, 3);

    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tabvista-wide-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string csv = (dir / "wide.csv").string();
    write_csv(csv, columns, rows);
    std::printf("file: %d columns x %d rows (%.1f MB)\n", columns, rows,
                static_cast<double>(std::filesystem::file_size(csv)) / 1e6);

    std::vector<Run> alone;
    for (int i = 1; i <= repeats; ++i) {
        auto events = std::make_shared<TimedEvents>();
        tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});
        alone.push_back(timed_import(dispatcher, *events, csv).second);
        print_run("alone, run", i, alone.back());
    }

    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});
    const auto [original, first_run] = timed_import(dispatcher, *events, csv);
    print_run("open sheet", 1, first_run);
    const auto copying = tabvista::bench::Clock::now();
    for (int i = 2; i <= open_sheets; ++i) {
        copy_sheet(dispatcher, original, "Tcopy" + std::to_string(i));
    }
    std::printf("  open sheets 2 to %d copied by SQL in %.0f ms\n", open_sheets,
                tabvista::bench::milliseconds_since(copying));
    std::vector<Run> crowded;
    for (int i = 1; i <= repeats; ++i) {
        const auto [table, run] = timed_import(dispatcher, *events, csv);
        crowded.push_back(run);
        print_run("with the sheets open, run", i, run);
        must(dispatcher, "invoke_remove", {{"table", table}});
    }

    const double alone_ms = median_open_ms(alone);
    const double crowded_ms = median_open_ms(crowded);
    std::printf("median emit-open: alone %.0f ms, with %d sheets of %d columns open %.0f ms "
                "(%.2fx)\n",
                alone_ms, open_sheets, columns, crowded_ms, crowded_ms / alone_ms);
    // The sqlite3 tool's plain import of the same file (texts only, into an empty database), into
    // a table of as many columns made first, so that the first line is a row as in ours.
    std::string create = "CREATE TABLE plain (";
    for (int c = 1; c <= columns; ++c) {
        create += (c > 1 ? ", c" : "c") + std::to_string(c);
    }
    std::ofstream(dir / "plain.sql")
        << create << ");\n.mode csv\n.import '" << csv << "' plain\nSELECT count(*) FROM plain;\n";
    std::vector<double> cli;
    for (int i = 0; i < repeats; ++i) {
        cli.push_back(tabvista::bench::timed_shell("sqlite3 :memory: < '" +
                                                   (dir / "plain.sql").string() + "' > /dev/null"));
    }
    const double cli_ms = tabvista::bench::median(cli);
    std::printf("sqlite3 CLI plain .import: median %.0f ms; alone %.2fx that\n", cli_ms,
                alone_ms / cli_ms);
    std::filesystem::remove_all(dir);
    return 0;
}
