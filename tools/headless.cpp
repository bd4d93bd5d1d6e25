// tabvista-headless: the backend's commands over standard input and output, one JSON object per
// line, for tests, benchmarks and scripts.
//
//   in:  {"id": <any JSON>, "cmd": "<command>", "args": {…}}
//   out: {"id": …, "ok": <result>} or {"id": …, "err": "<error string>"}, one per request, in order
//        {"event": "<name>", "payload": <payload>} whenever a worker sends an event
//
// A line that is not such a request is answered with {"id": null, "err": "<why>"}. The arguments
// after the program path are what invoke_init returns. At the end of input, or once its output
// can no longer be written, the driver waits for every worker it started, then exits 0.
#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"
#include "invoke/json_depth.hpp"
#include "invoke/json_text.hpp"
#include "invoke/process_signals.hpp"

#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

namespace {

using nlohmann::json;

// Lines from the command loop and from worker threads must never interleave.
class StdoutLines {
public:
    void write(const std::string& line) {
        std::lock_guard guard(mutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        if (std::fflush(stdout) != 0) {
            closed_ = true;
        }
    }
    // A write failed: nobody reads the answers any more (a pipe whose reader has gone).
    bool closed() {
        std::lock_guard guard(mutex_);
        return closed_;
    }

private:
    std::mutex mutex_;
    bool closed_ = false;
};

class StdoutEvents : public tabvista::EventSink {
public:
    explicit StdoutEvents(StdoutLines& out) : out_(out) {}
    void emit(std::string_view name, const json& payload) override {
        const json line = {{"event", name}, {"payload", payload}};
        out_.write(line.dump(-1, ' ', false, json::error_handler_t::replace));
    }

private:
    StdoutLines& out_;
};

std::string error_line(const json& id, const std::string& message) {
    std::string line =
        "{\"id\":" + id.dump(-1, ' ', false, json::error_handler_t::replace) + ",\"err\":";
    tabvista::json_text::append_string(line, tabvista::json_text::to_valid_utf8(message));
    return line + "}";
}

std::string answer(tabvista::Dispatcher& dispatcher, const std::string& text) {
    if (tabvista::json_nests_deeper_than(text, tabvista::kMaxRequestDepth)) {
        return error_line(nullptr, tabvista::too_deep_message());
    }
    json request;
    try {
        request = json::parse(text);
    } catch (const json::exception& error) {
        // Parse errors, and numbers too large for any JSON number type (1e400).
        return error_line(nullptr, std::string("not a JSON line: ") + error.what());
    }
    if (!request.is_object()) {
        return error_line(nullptr, "a request must be a JSON object");
    }
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) {
        return error_line(nullptr, "a request needs a string \"cmd\"");
    }
    const auto args = request.find("args");
    if (args != request.end() && !args->is_object() && !args->is_null()) {
        return error_line(nullptr, "\"args\" must be a JSON object");
    }
    // Read in place: copying a JSON value recurses once per level of nesting.
    static const json kNoId = nullptr;
    static const json kNoArgs = json::object();
    const auto id_entry = request.find("id");
    const json& id = id_entry != request.end() ? *id_entry : kNoId;
    const json& arguments = args != request.end() ? *args : kNoArgs;
    const tabvista::Outcome outcome =
        dispatcher.invoke(cmd->get_ref<const std::string&>(), arguments);
    if (!outcome.ok) {
        return error_line(id, outcome.text);
    }
    return "{\"id\":" + id.dump(-1, ' ', false, json::error_handler_t::replace) +
           ",\"ok\":" + outcome.text + "}";
}

} // namespace

int main(int argc, char** argv) {
    tabvista::keep_write_failures_as_errors();
    std::ios::sync_with_stdio(false);
    StdoutLines out;
    std::vector<std::string> paths(argv + 1, argv + argc);

    tabvista::DbManager db = [] {
        try {
            return tabvista::DbManager::create_in_memory();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tabvista-headless: cannot open the in-memory database: %s\n",
                         error.what());
            std::abort();
        }
    }();
    tabvista::Dispatcher dispatcher(db, std::make_shared<StdoutEvents>(out), std::move(paths));

    std::string line;
    // Once the answers cannot be written, no further request is read: as at the end of the
    // input, the workers started so far end their work (an export its file) before the exit.
    while (!out.closed() && std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        out.write(answer(dispatcher, line));
    }
    dispatcher.wait_for_workers();
    return 0;
}
