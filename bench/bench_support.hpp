// What the benchmark programs share: calling a command that must succeed, timing, medians, the
// sqlite3 tool on a script, and timing the events of a background job.
#pragma once

#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace tabvista::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The parsed result of a command; a failure ends the benchmark.
inline nlohmann::json must(Dispatcher& dispatcher, const std::string& command,
                           const nlohmann::json& args) {
    const Outcome outcome = dispatcher.invoke(command, args);
    if (!outcome.ok) {
        std::fprintf(stderr, "%s failed: %s\n", command.c_str(), outcome.text.c_str());
        std::exit(1);
    }
    return nlohmann::json::parse(outcome.text);
}

// Wall time of a shell command; a failure ends the benchmark.
inline double timed_shell(const std::string& command) {
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return milliseconds_since(start);
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Wall time of one sqlite3 CLI run of `script` on the database `file`, output discarded. The
// script is written beside the database.
inline double sqlite3_cli(const std::filesystem::path& file, const std::string& script) {
    const std::filesystem::path script_file = file.parent_path() / "script.sql";
    std::ofstream(script_file) << ".output /dev/null\n" << script << "\n";
    return timed_shell("sqlite3 '" + file.string() + "' < '" + script_file.string() +
                       "' > /dev/null");
}

// A file copy of the whole database in a new temporary folder, for the sqlite3 CLI to run the
// same statements on; the dispatcher's database goes back to memory afterwards.
inline std::filesystem::path database_copy_for_cli(Dispatcher& dispatcher) {
    char folder_template[] = "/tmp/tabvista-bench-XXXXXX";
    const char* folder = mkdtemp(folder_template);
    if (folder == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "bench.sqlite";
    must(dispatcher, "invoke_to_file_base", {{"file", file.string()}});
    must(dispatcher, "invoke_to_memory_base", nlohmann::json::object());
    return file;
}

// Times the events of one background job from restart(): "emit-first", and the job's end
// ("emit-open", "emit-finish"); an "emit-error" ends the benchmark.
class TimedEvents : public EventSink {
public:
    void emit(std::string_view name, const nlohmann::json& payload) override {
        std::lock_guard guard(mutex_);
        const double at = std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
        if (name == "emit-first") {
            first_ms_ = at;
        } else if (name == "emit-open" || name == "emit-finish" || name == "emit-error") {
            last_name_ = std::string(name);
            last_payload_ = payload;
            last_ms_ = at;
            done_ = true;
            changed_.notify_all();
        }
    }
    void restart() {
        std::lock_guard guard(mutex_);
        start_ = Clock::now();
        done_ = false;
        first_ms_ = -1;
    }
    // Waits for the end event and returns its name.
    std::string wait() {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return done_; });
        if (last_name_ == "emit-error") {
            std::fprintf(stderr, "failed: %s\n", last_payload_.dump().c_str());
            std::exit(1);
        }
        return last_name_;
    }
    double first_ms() const { return first_ms_; }
    double last_ms() const { return last_ms_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point start_ = Clock::now();
    bool done_ = false;
    double first_ms_ = -1;
    double last_ms_ = -1;
    std::string last_name_;
    nlohmann::json last_payload_;
};

// A blank sheet of that size made through the backend; its table name, once it is complete.
inline std::string blank_sheet(Dispatcher& dispatcher, TimedEvents& events, int columns,
                               long rows) {
    std::printf("Building a %ld-row x %d-column sheet through the backend...\n", rows, columns);
    events.restart();
    const std::string table =
        must(dispatcher, "invoke_create_sheet", {{"column", columns}, {"record", rows}});
    events.wait();
    return table;
}

} // namespace tabvista::bench
