#include "shell/command_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace tabvista::shell {

CommandThread::CommandThread(Dispatcher& dispatcher) : dispatcher_(dispatcher) {
    start(commands_, "command");
    start(console_, "console");
    start(long_work_, "long-work");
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
    long_work_.thread.join();
}

void CommandThread::post(std::string command, nlohmann::json args, Answer answer) {
    // Stopping the console's statement must not wait behind that statement in the queue, nor
    // stopping an import behind the pages of that sheet waiting for its batches: both are handled
    // at once, on the caller's thread (neither waits for the database).
    if (command == kImmediateCommand || command == kCancelImportCommand) {
        answer(dispatcher_.invoke(command, args));
        return;
    }
    const bool console = command == kConsoleCommand || command.starts_with(kConsolePrefix);
    const bool long_work = command == kToFileCommand || command == kToMemoryCommand ||
                           command == kOriginalCommand || command == kProfileCommand;
    Lane& lane = console ? console_ : long_work ? long_work_ : commands_;
    push(lane, {std::move(command), std::move(args), std::move(answer)});
}

void CommandThread::push(Lane& lane, Request request) {
    {
        std::lock_guard guard(mutex_);
        lane.queue.push_back(std::move(request));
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
        // Only the command thread hands work over: on the other threads it is done in place.
        const bool may_defer = &lane == &commands_;
        Outcome outcome = dispatcher_.invoke(request.command, request.args, may_defer);
        if (outcome.deferred) {
            push(long_work_, std::move(request));
            continue;
        }
        request.answer(std::move(outcome));
    }
}

} // namespace tabvista::shell
