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
#include "invoke/command_line.hpp"
#include "invoke/event_sink.hpp"
#include "invoke/invoke.hpp"
#include "invoke/process_signals.hpp"
#include "invoke/request_line.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <variant>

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
        out_.write(tabvista::event_line(name, payload));
    }

private:
    StdoutLines& out_;
};

std::string answer(tabvista::Dispatcher& dispatcher, const std::string& text) {
    auto read = tabvista::read_request(text, tabvista::kRequestLine);
    if (const auto* refused = std::get_if<std::string>(&read)) {
        return tabvista::error_line(nullptr, *refused);
    }
    const auto& request = std::get<tabvista::Request>(read);
    const tabvista::Outcome outcome = dispatcher.invoke(request.name, request.args);
    return outcome.ok ? tabvista::ok_line(request.id, outcome.text)
                      : tabvista::error_line(request.id, outcome.text);
}

} // namespace

constexpr const char* kSummary =
    "Tabvista のコマンドを画面なしで、標準入出力の JSON 行で実行します。";
constexpr const char* kDescription =
    "1 行に 1 つの要求 {\"id\": …, \"cmd\": \"<コマンド>\", \"args\": {…}} を読み、\n"
    "要求ごとに {\"id\": …, \"ok\": <結果>} か {\"id\": …, \"err\": \"<エラー>\"} を、\n"
    "イベントは {\"event\": \"<名前>\", \"payload\": …} を 1 行ずつ書きます。\n"
    "ファイルは invoke_init が返すパスです。入力が終わると、実行中の処理を待って終了します。";

int main(int argc, char** argv) {
    tabvista::keep_write_failures_as_errors();
    const tabvista::CommandLine command_line = tabvista::read_command_line(argc, argv);
    if (!command_line.error.empty()) {
        std::fprintf(stderr,
                     "tabvista-headless: %s\n「tabvista-headless --help」で使い方を表示します。\n",
                     command_line.error.c_str());
        return tabvista::kExitUsage;
    }
    if (command_line.help) {
        std::fputs(tabvista::help_text("tabvista-headless", kSummary, kDescription, {}).c_str(),
                   stdout);
        return tabvista::kExitOk;
    }
    if (command_line.version) {
        std::fputs(tabvista::version_text("tabvista-headless").c_str(), stdout);
        return tabvista::kExitOk;
    }
    std::ios::sync_with_stdio(false);
    StdoutLines out;
    std::vector<std::string> paths = command_line.paths;

    tabvista::DbManager db = [] {
        try {
            return tabvista::DbManager::create_in_memory();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tabvista-headless: メモリー上のデータベースを開けません: %s\n",
                         error.what());
            std::_Exit(tabvista::kExitStartFailed);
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
