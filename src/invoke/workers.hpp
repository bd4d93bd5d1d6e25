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
    // Starts work on a new detached thread. A thread that cannot be started is fatal: the
    // process prints a message and aborts.
    void spawn(std::function<void()> work);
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
