#include "shell/command_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tabvista::shell {

CommandThread::CommandThread(Dispatcher& dispatcher) : dispatcher_(dispatcher) {
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& error) {
        // Without it no command could ever be answered.
        std::fprintf(stderr, "tabvista: cannot start the command thread: %s\n", error.what());
        std::abort();
    }
}

CommandThread::~CommandThread() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CommandThread::post(std::string command, nlohmann::json args, Answer answer) {
    // Stopping the console's statement must not wait behind that statement in the queue, nor
    // stopping an import behind the pages of that sheet waiting for its batches: both are handled
    // at once, on the caller's thread (neither waits for the database).
    if (command == kImmediateCommand || command == kCancelImportCommand) {
        answer(dispatcher_.invoke(command, args));
        return;
    }
    {
        std::lock_guard guard(mutex_);
        queue_.push_back({std::move(command), std::move(args), std::move(answer)});
    }
    wake_.notify_one();
}

void CommandThread::run() {
    for (;;) {
        Request request;
        {
            std::unique_lock guard(mutex_);
            wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            request = std::move(queue_.front());
            queue_.pop_front();
        }
        request.answer(dispatcher_.invoke(request.command, request.args));
    }
}

} // namespace tabvista::shell
