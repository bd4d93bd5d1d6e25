// What choosing a file's encoding and delimiter costs next to importing the file, in the same run.
//
//   build/bench/detection_bench FILE.csv [repeats]
//
// The choice runs once per import, on the file's first MiB, before any line is cut. Prints the
// median time of that choice on FILE's first MiB and on three heads that take its longest paths
// (an ASCII first MiB, Japanese after ASCII lines filling almost all of it, and a tie that only
// the reading as Japanese text decides, over 64 KiB), the time of the whole import of FILE
// through the backend (to "emit-open"), and the sqlite3 tool's plain
// .import of the same file; then each choice as a share of the import, and the same for the
// choice of the delimiter that follows it on the same head (delimiter_detection.hpp).
#include "bench_support.hpp"
#include "db_manager/db_manager.hpp"
#include "encoding/detection.hpp"
#include "invoke/import/delimiter_detection.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using tabvista::bench::Clock;
using tabvista::bench::milliseconds_since;
using tabvista::bench::must;
using tabvista::bench::timed_shell;
using tabvista::bench::TimedEvents;
namespace encoding = tabvista::encoding;

struct Head {
    std::string name;
    std::string bytes;
    bool whole_file;
};

// Median time of the choice on `head`, in milliseconds, and the encoding chosen.
std::pair<double, std::string_view> time_choice(const Head& head, int repeats) {
    std::vector<double> times;
    std::string_view chosen;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        const encoding::FileEncoding result =
            encoding::detect_file_encoding(head.bytes, head.whole_file);
        times.push_back(milliseconds_since(start));
        chosen = encoding::name(result.encoding);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], chosen};
}

// Median time of the delimiter's choice on `head` in the encoding chosen for it, and the delimiter.
std::pair<double, char> time_delimiter(const Head& head, int repeats) {
    const encoding::FileEncoding chosen =
        encoding::detect_file_encoding(head.bytes, head.whole_file);
    std::vector<double> times;
    char delimiter = ',';
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        delimiter = tabvista::csv::detect_delimiter(head.bytes, chosen, head.whole_file);
        times.push_back(milliseconds_since(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], delimiter};
}

std::string file_head(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(encoding::kDetectionHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

std::string repeated(const std::string& line, std::size_t size) {
    std::string out;
    while (out.size() + line.size() <= size) {
        out += line;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [repeats]\n", argv[0]);
        return 2;
    }
    const std::string csv = std::filesystem::absolute(argv[1]).string();
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const auto file_size = std::filesystem::file_size(csv);
    const std::size_t mib = encoding::kDetectionHeadBytes;

    // EUC-JP "ﾄｳｷｮｳﾄ" and "とうきょう": valid Shift_JIS too, so only the reading as text decides.
    const std::string euc_tie_line = "\"\x8E\xC4\x8E\xB3\x8E\xB7\x8E\xAE\x8E\xB3\x8E\xC4\","
                                     "\xA4\xC8\xA4\xA6\xA4\xAD\xA4\xE7\xA4\xA6\r\n";
    const std::string ascii_line = "1234567,alpha,bravo,charlie,2024-01-31,-12.5,\"x, y\"\r\n";
    const std::vector<Head> heads = {
        {"FILE's first MiB", file_head(csv), file_size <= mib},
        {"ASCII only", repeated(ascii_line, mib), false},
        {"Shift_JIS after 1 MiB less 100 bytes of ASCII",
         repeated(ascii_line, mib - 100) + "\x93\xfa\x96\x7b,\x95\x5c\r\n", false},
        {"EUC-JP tie decided by the reading as text", repeated(euc_tie_line, mib), false},
    };

    auto events = std::make_shared<TimedEvents>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), events, {});
    events->restart();
    must(dispatcher, "invoke_open", {{"file", csv}});
    events->wait();
    const double import_ms = events->last_ms();
    const double cli_import_ms =
        timed_shell("sqlite3 :memory: -cmd '.mode csv' -cmd \".import '" + csv +
                    "' plain\" 'SELECT count(*) FROM plain' > /dev/null");

    std::printf("file: %s (%.0f MB)\n", csv.c_str(), static_cast<double>(file_size) / 1e6);
    std::printf("  tabvista import (emit-open): %.0f ms; sqlite3 CLI plain .import: %.0f ms\n",
                import_ms, cli_import_ms);
    std::printf("  encoding choice, median of %d runs, and its share of the import:\n", repeats);
    for (const Head& head : heads) {
        const auto [ms, chosen] = time_choice(head, repeats);
        std::printf("    %-48s %8.3f ms  %6.3f %%  (%.*s)\n", head.name.c_str(), ms,
                    100.0 * ms / import_ms, static_cast<int>(chosen.size()), chosen.data());
    }
    std::printf("  delimiter choice on the same heads, median of %d runs:\n", repeats);
    for (const Head& head : heads) {
        const auto [ms, delimiter] = time_delimiter(head, repeats);
        std::printf("    %-48s %8.3f ms  %6.3f %%  (%s)\n", head.name.c_str(), ms,
                    100.0 * ms / import_ms,
                    delimiter == '\t' ? "tab" : std::string(1, delimiter).c_str());
    }
    return 0;
}
