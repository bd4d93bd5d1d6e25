#include "shell/command_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tabvista::shell {

CommandThread::CommandThread(Dispatcher& dispatcher) : dispatcher_(dispatcher) {
    start(commands_, "command");
    start(console_, "console");
}

void CommandThread::start(Lane& lane, const char* name) {
    try {
        lane.thread = std::thread([this, &lane] { run(lane); });
    } catch (const std::system_error& error) {
        // Without it no command (or no console statement) could ever be answered.
        std::fprintf(stderr, "tabvista: cannot start the %s thread: %s\n", name, error.what());
        std::abort();
    }
}

CommandThread::~CommandThread() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // A console statement may run for minutes; closing the application must not wait for it.
    dispatcher_.db().interrupt_console();
    commands_.thread.join();
    console_.thread.join();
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
        const bool console = command == kConsoleCommand || command.starts_with(kConsolePrefix);
        Lane& lane = console ? console_ : commands_;
        lane.queue.push_back({std::move(command), std::move(args), std::move(answer)});
    }
    wake_.notify_all();
}

void CommandThread::run(Lane& lane) {
    for (;;) {
        Request request;
        {
            std::unique_lock guard(mutex_);
            wake_.wait(guard, [&] { return stopping_ || !lane.queue.empty(); });
            if (stopping_) {
                return;
            }
            request = std::move(lane.queue.front());
            lane.queue.pop_front();
        }
        request.answer(dispatcher_.invoke(request.command, request.args));
    }
}

} // namespace tabvista::shell
