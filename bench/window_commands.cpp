// The backend's commands as the window's shell handles them, for benchmarks that time what the
// window waits for: JSON lines in and out as with tabvista-headless, but every request goes through
// the shell's command threads (shell::CommandThread), so that a console statement or long work (a
// page building its index, a mode switch) runs beside the other commands, and each answer is
// written when it comes, possibly before the answers of requests sent earlier.
//
//   in:  {"id": <any JSON>, "cmd": "<command>", "args": {…}}
//   out: {"id": …, "ok": <result>} or {"id": …, "err": "<error string>"}, as each is answered
//        {"event": "<name>", "payload": <payload>} whenever a worker sends an event
//
// At the end of input it waits for every answer and every worker, then exits 0.
#include "db_manager/db_manager.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"
#include "invoke/request_line.hpp"
#include "shell/command_thread.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <variant>

namespace {

using nlohmann::json;

class Output : public tabvista::EventSink {
public:
    void emit(std::string_view name, const json& payload) override {
        write(tabvista::event_line(name, payload));
    }
    void write(const std::string& line) {
        std::lock_guard guard(mutex_);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

} // namespace

int main() {
    std::ios::sync_with_stdio(false);
    auto out = std::make_shared<Output>();
    tabvista::Dispatcher dispatcher(tabvista::DbManager::create_in_memory(), out, {});
    std::mutex mutex;
    std::condition_variable answered;
    int pending = 0;
    {
        tabvista::shell::CommandThread commands(dispatcher);
        std::string line;
        while (std::getline(std::cin, line)) {
            auto read = tabvista::read_request(line, tabvista::kRequestLine);
            if (const auto* refused = std::get_if<std::string>(&read)) {
                out->write(tabvista::error_line(nullptr, *refused));
                continue;
            }
            auto& request = std::get<tabvista::Request>(read);
            {
                std::lock_guard guard(mutex);
                ++pending;
            }
            commands.post(std::move(request.name), std::move(request.args),
                          [&, id = std::move(request.id)](tabvista::Outcome outcome) {
                              out->write(outcome.ok ? tabvista::ok_line(id, outcome.text)
                                                    : tabvista::error_line(id, outcome.text));
                              std::lock_guard guard(mutex);
                              --pending;
                              answered.notify_all();
                          });
        }
        std::unique_lock guard(mutex);
        answered.wait(guard, [&] { return pending == 0; });
    }
    dispatcher.wait_for_workers();
    return 0;
}
