#include "invoke/workers.hpp"

#include "invoke/thread_priority.hpp"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace tabvista {

Workers::Workers() : state_(std::make_shared<State>()) {}

void Workers::spawn(std::function<void()> work, Priority priority) {
    {
        std::lock_guard guard(state_->mutex);
        ++state_->running;
    }
    try {
        std::thread([state = state_, work = std::move(work), priority]() mutable {
            if (priority == Priority::Lowered) {
                lower_thread_priority();
            }
            work();
            // What the work holds (the database among it) is let go before the work counts as
            // done: whoever waits for the workers and then closes the database must find no
            // other owner left, or a file base's last writes stay in its write-ahead log.
            work = nullptr;
            std::lock_guard guard(state->mutex);
            if (--state->running == 0) {
                state->idle.notify_all();
            }
        }).detach();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "tabvista: cannot start a worker thread: %s\n", error.what());
        std::abort();
    }
}

void Workers::wait_until_idle() const {
    std::unique_lock guard(state_->mutex);
    state_->idle.wait(guard, [&] { return state_->running == 0; });
}

} // namespace tabvista
