// The command threads: every command from every page is handled off the window's main loop, so
// that the loop never waits for the database. Commands are handled one after another in arrival
// order on one thread, except two kinds with a thread and a queue of their own, so that the main
// window's pages never queue behind them:
//   - the console's statements, which may run for minutes;
//   - long work: a mode switch (which copies the database a few pages at a time and lets the
//     commands waiting meanwhile in between), work reading every row of a sheet in short turns
//     (the original file's count, a column's profile), and a page that must first build the
//     index of the companion it sorts or filters by (handed over by the command thread as soon
//     as it finds so). Its own page waits, behind the window's busy overlay; the others go on.
// Each answer goes to the callback that came with its request; the platform layer carries it back
// to its loop.
#pragma once

#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tabvista::shell {

class CommandThread {
public:
    using Answer = std::function<void(Outcome)>;

    explicit CommandThread(Dispatcher& dispatcher);
    // Stops a running console statement, then each thread after the request it is handling;
    // requests still queued get no answer.
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Callable from any thread. `answer` runs on the thread that handled the request, except for
    // the immediate commands, which are handled and answered on the calling thread at once.
    // Answers come in arrival order among the console's statements, among the long work, and
    // among all other commands.
    void post(std::string command, nlohmann::json args, Answer answer);

    // Commands that stop work the queue may be waiting behind, and never wait for the database
    // themselves: stopping the console's statement, stopping a sheet's import.
    static constexpr const char* kImmediateCommand = "invoke_interrupt_console";
    static constexpr const char* kCancelImportCommand = "invoke_cancel_import";
    static constexpr const char* kConsoleCommand = "invoke_query_console";
    // The console's other commands (its results' runs, rows and drops) share its lane: they
    // never wait behind the main window's commands, nor the main window behind them.
    static constexpr std::string_view kConsolePrefix = "invoke_console_";
    static constexpr const char* kToFileCommand = "invoke_to_file_base";
    static constexpr const char* kToMemoryCommand = "invoke_to_memory_base";
    // Reads every row of a sheet to count what its file's encoding lacks: pages go on meanwhile.
    static constexpr const char* kOriginalCommand = "invoke_original";
    // Reads every row of a sheet, or of its filtered rows, to profile one column.
    static constexpr const char* kProfileCommand = "invoke_profile";

private:
    struct Request {
        std::string command;
        nlohmann::json args;
        Answer answer;
    };

    // One queue and the thread that empties it in order.
    struct Lane {
        std::deque<Request> queue;
        std::thread thread;
    };

    void run(Lane& lane);
    void start(Lane& lane, const char* name);
    void push(Lane& lane, Request request);

    Dispatcher& dispatcher_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Lane commands_;
    Lane console_;
    Lane long_work_;
};

} // namespace tabvista::shell
