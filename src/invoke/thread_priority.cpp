#include "invoke/thread_priority.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#elif defined(__APPLE__)
#include <pthread/qos.h>
#endif

namespace tabvista {

void lower_thread_priority() noexcept {
#if defined(__linux__)
    // On Linux a "process" priority given a thread id applies to that thread alone. Nice 10
    // weighs a tenth of a normal thread when both want a core.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
#elif defined(__APPLE__)
    (void)pthread_set_qos_class_self_np(QOS_CLASS_UTILITY, 0);
#endif
}

} // namespace tabvista
