// The command thread: every command from every page is handled here, one after another in
// arrival order, so that the window's main loop never waits for the database. Each answer goes
// to the callback that came with its request; the platform layer carries it back to its loop.
#pragma once

#include "invoke/invoke.hpp"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tabvista::shell {

class CommandThread {
public:
    using Answer = std::function<void(Outcome)>;

    explicit CommandThread(Dispatcher& dispatcher);
    // Stops after the request being handled; requests still queued get no answer.
    ~CommandThread();
    CommandThread(const CommandThread&) = delete;
    CommandThread& operator=(const CommandThread&) = delete;

    // Callable from any thread. `answer` runs on the command thread, except for the immediate
    // commands, which are handled and answered on the calling thread at once.
    void post(std::string command, nlohmann::json args, Answer answer);

    // Commands that stop work the queue may be waiting behind, and never wait for the database
    // themselves: stopping the console's statement, stopping a sheet's import.
    static constexpr const char* kImmediateCommand = "invoke_interrupt_console";
    static constexpr const char* kCancelImportCommand = "invoke_cancel_import";

private:
    struct Request {
        std::string command;
        nlohmann::json args;
        Answer answer;
    };

    void run();

    Dispatcher& dispatcher_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Request> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace tabvista::shell
