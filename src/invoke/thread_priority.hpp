// Background work (an import's reader and writer, index builds, exports) runs at a lower
// scheduling priority than the window: on a machine with few cores a large import would otherwise
// take every core, and the window would paint its first rows only after the scheduler got round
// to it. The work still gets every core the window leaves idle.
#pragma once

namespace tabvista {

// Lowers the calling thread's priority to that of background work; quietly does nothing where
// the system refuses.
void lower_thread_priority() noexcept;

} // namespace tabvista
