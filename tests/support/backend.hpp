// The real backend behind the real dispatcher, on a fresh in-memory database, with the events it
// sends recorded so that a test can wait for them.
#pragma once

#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tabvista::testing {

using nlohmann::json;

struct Event {
    std::string name;
    json payload;
};

class RecordingSink : public EventSink {
public:
    void emit(std::string_view name, const json& payload) override {
        std::lock_guard guard(mutex_);
        events_.push_back({std::string(name), payload});
        changed_.notify_all();
    }

    // Waits for the first event from the `from`-th on that `matches`.
    Event wait_for(const std::function<bool(const Event&)>& matches, std::size_t from = 0,
                   std::chrono::seconds timeout = std::chrono::seconds(120)) {
        std::unique_lock guard(mutex_);
        Event found;
        const bool seen = changed_.wait_for(guard, timeout, [&] {
            for (std::size_t i = from; i < events_.size(); ++i) {
                const Event& event = events_[i];
                if (matches(event)) {
                    found = event;
                    return true;
                }
            }
            return false;
        });
        if (!seen) {
            ADD_FAILURE() << "the awaited event did not come";
        }
        return found;
    }

    // Waits until `count` events from the `from`-th on match; returns them in order.
    std::vector<Event> wait_for_each(const std::function<bool(const Event&)>& matches,
                                     std::size_t count, std::size_t from = 0,
                                     std::chrono::seconds timeout = std::chrono::seconds(120)) {
        std::unique_lock guard(mutex_);
        std::vector<Event> found;
        const bool seen = changed_.wait_for(guard, timeout, [&] {
            found.clear();
            for (std::size_t i = from; i < events_.size() && found.size() < count; ++i) {
                if (matches(events_[i])) {
                    found.push_back(events_[i]);
                }
            }
            return found.size() == count;
        });
        if (!seen) {
            ADD_FAILURE() << "only " << found.size() << " of " << count << " awaited events came";
        }
        return found;
    }

    // Waits for the event that ends the job filling `table`: "emit-open" (payload the table) or
    // "emit-error" (payload["table"]). Reports sent on the way ("emit-import-report") are not it.
    Event wait_for_table(const std::string& table) {
        return wait_for([&](const Event& event) {
            return (event.name == "emit-open" && event.payload == table) ||
                   (event.name == "emit-error" && event.payload.value("table", "") == table);
        });
    }

    std::size_t count(const std::string& name) const {
        std::lock_guard guard(mutex_);
        std::size_t n = 0;
        for (const Event& event : events_) {
            n += event.name == name;
        }
        return n;
    }

    std::vector<Event> events() const {
        std::lock_guard guard(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

class Backend {
public:
    explicit Backend(std::vector<std::string> paths = {})
        : sink(std::make_shared<RecordingSink>()),
          dispatcher(DbManager::create_in_memory(), sink, std::move(paths)) {}

    ~Backend() { dispatcher.wait_for_workers(); }

    Outcome call(const std::string& command, const json& args = json::object()) {
        return dispatcher.invoke(command, args);
    }

    // The parsed result of a command that must succeed.
    json ok(const std::string& command, const json& args = json::object()) {
        const Outcome outcome = call(command, args);
        EXPECT_TRUE(outcome.ok) << command << " " << args.dump() << " failed: " << outcome.text;
        return outcome.ok ? json::parse(outcome.text) : json();
    }

    // The error string of a command that must fail.
    std::string err(const std::string& command, const json& args = json::object()) {
        const Outcome outcome = call(command, args);
        EXPECT_FALSE(outcome.ok) << command << " " << args.dump() << " succeeded: " << outcome.text;
        return outcome.ok ? std::string() : outcome.text;
    }

    json sql(const std::string& query) { return ok("invoke_query_console", {{"query", query}}); }

    // Opens a file and waits until its import has ended; returns the table and the final event
    // ("emit-open" or "emit-error").
    std::pair<std::string, Event> import(const std::string& path) {
        const std::string table = ok("invoke_open", {{"file", path}}).get<std::string>();
        return {table, sink->wait_for_table(table)};
    }

    // Exports and waits for the end: "emit-finish" or "emit-error".
    Event export_file(json args) {
        const std::size_t before = sink->events().size();
        const std::string file = args["filename"];
        EXPECT_EQ(ok("invoke_export", args), nullptr);
        return sink->wait_for(
            [&](const Event& event) {
                return event.name == "emit-finish" ||
                       (event.name == "emit-error" && event.payload.value("file", "") == file);
            },
            before);
    }

    // A blank sheet, waited for until it is complete.
    std::string create_sheet(std::uint32_t columns, std::uint32_t rows) {
        const std::string table =
            ok("invoke_create_sheet", {{"column", columns}, {"record", rows}}).get<std::string>();
        const Event event = sink->wait_for_table(table);
        EXPECT_EQ(event.name, "emit-open") << event.payload.dump();
        return table;
    }

    json page(const std::string& table, const json& columns, std::uint64_t offset = 0,
              std::uint64_t limit = 0, const json& order = json::object(),
              const json& filters = json::array()) {
        return ok("invoke_select", {{"table", table},
                                    {"columns", columns},
                                    {"offset", offset},
                                    {"limit", limit},
                                    {"order", order},
                                    {"filters", filters}});
    }

    std::shared_ptr<RecordingSink> sink;
    Dispatcher dispatcher;
};

// Holds the connection's lock on a thread of its own until released: a worker started meanwhile
// waits for it, so it is certainly still running. Released after a few seconds at most, so that
// code that wrongly waits for the lock fails the test instead of hanging it.
class LockHolder {
public:
    explicit LockHolder(const DbManager& db) {
        std::promise<void> held;
        std::future<void> ready = held.get_future();
        thread_ = std::thread([this, db, held = std::move(held)]() mutable {
            auto locked = db.lock();
            held.set_value();
            std::unique_lock guard(mutex_);
            changed_.wait_for(guard, std::chrono::seconds(10), [&] { return released_; });
        });
        ready.wait();
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    ~LockHolder() {
        {
            std::lock_guard guard(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::thread thread_;
};

// One condition of a page's `filters`.
inline json filter(const std::string& column, const std::string& op, const std::string& value) {
    return {{"column", column}, {"operator", op}, {"value", value}};
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh temporary folder, removed with its content at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tabvista-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tabvista::testing
