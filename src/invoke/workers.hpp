// Background workers (import, blank sheet, export) run on detached threads: a command answers at
// once and nobody joins them. The count of running workers is kept only so that a front end that
// is about to exit (the headless driver at the end of its input) can wait for them.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tabvista {

class Workers {
public:
    Workers();
    enum class Priority { Lowered, Kept };
    // Starts work on a new detached thread, at a lowered priority unless asked to keep the
    // caller's (a console statement, whose rows the user is waiting for as for any command's).
    // A thread that cannot be started is fatal: the process prints a message and aborts.
    void spawn(std::function<void()> work, Priority priority = Priority::Lowered);
    // Blocks until every worker started so far has ended.
    void wait_until_idle() const;

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable idle;
        int running = 0;
    };
    std::shared_ptr<State> state_;
};

} // namespace tabvista
