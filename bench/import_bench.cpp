// Import and export of one CSV file through the backend, with the sqlite3 command-line tool doing
// its plain import and CSV output of the same data in the same run.
//
//   build/bench/import_bench FILE.csv [--file-base DB]
//
// Prints the time from invoke_open to "emit-first" and to "emit-open" (every row with its
// companions stored), the process's peak resident memory during the import, the time of a
// whole-sheet export, and the sqlite3 figures. With --file-base the database lives in that file
// during the import, so the peak memory shows what the import itself holds.
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using nlohmann::json;
using tabvista::bench::Clock;
using tabvista::bench::milliseconds_since;
using tabvista::bench::must;
using tabvista::bench::timed_shell;
using tabvista::bench::TimedEvents;

double peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [--file-base DB]\n", argv[0]);
        return 2;
    }
    const std::string csv = std::filesystem::absolute(argv[1]).string();
    const std::string file_base = argc > 3 && std::string(argv[2]) == "--file-base" ? argv[3] : "";
    const double size_mb = static_cast<double>(std::filesystem::file_size(csv)) / 1e6;

    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});
    if (!file_base.empty()) {
        std::filesystem::remove(file_base);
        must(dispatcher, "invoke_to_file_base", {{"file", file_base}});
    }
    const double rss_before = peak_rss_mb();

    events->restart();
    const std::string table = must(dispatcher, "invoke_open", {{"file", csv}});
    events->wait();
    const double first_ms = events->first_ms();
    const double open_ms = events->last_ms();
    const double rss_import = peak_rss_mb();
    const json info = must(dispatcher, "invoke_info", {{"table", table}});

    std::printf("file: %s (%.0f MB, %lld rows, %zu columns)%s\n", csv.c_str(), size_mb,
                static_cast<long long>(info["total"]), info["columns"].size(),
                file_base.empty() ? "" : ", database in a file");
    std::printf("  tabvista import: emit-first %.0f ms, emit-open %.0f ms, peak RSS %.0f MB "
                "(%.0f MB before)\n",
                first_ms, open_ms, rss_import, rss_before);

    // Export of the whole sheet.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("tabvista-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(out);
    events->restart();
    must(dispatcher, "invoke_export",
         {{"filename", (out / "export.csv").string()},
          {"table", table},
          {"columns", info["columns"]},
          {"limit", 0},
          {"offset", 0},
          {"all", true},
          {"quoteMode", "required"},
          {"bom", false}});
    events->wait();
    const double export_ms = events->last_ms();
    std::printf("  tabvista export (UTF-8, quoting where required): %.0f ms\n", export_ms);

    // The same data through the sqlite3 CLI: its plain import of the file (texts only), and its
    // CSV output of the sheet table.
    const std::string import_cli = "sqlite3 :memory: -cmd '.mode csv' -cmd \".import '" + csv +
                                   "' plain\" 'SELECT count(*) FROM plain' > /dev/null";
    const double cli_import_ms = timed_shell(import_cli);
    const std::filesystem::path db_copy = out / "copy.sqlite";
    must(dispatcher, "invoke_to_file_base", {{"file", db_copy.string()}});
    must(dispatcher, "invoke_to_memory_base", json::object());
    std::string columns;
    for (const auto& column : info["columns"]) {
        columns += (columns.empty() ? "" : ", ") + column.get<std::string>();
    }
    const double cli_export_ms = timed_shell(
        "sqlite3 -csv '" + db_copy.string() + "' 'SELECT " + columns + " FROM \"" + table +
        "\" WHERE deleted_at IS NULL ORDER BY ordinal, id' > '" + (out / "cli.csv").string() + "'");
    std::printf("  sqlite3 CLI: plain .import %.0f ms, -csv output %.0f ms\n", cli_import_ms,
                cli_export_ms);
    std::printf("  ratios: import %.2fx the CLI's plain import, export %.2fx the CLI's output\n",
                open_ms / cli_import_ms, export_ms / cli_export_ms);
    std::filesystem::remove_all(out);
    return 0;
}
