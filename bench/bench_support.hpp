// What the benchmark programs share: calling a command that must succeed, and timing.
#pragma once

#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

} // namespace tabvista::bench
