#include "tools/render/Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace
{
// Read by every render thread, so an atomic rather than a volatile sig_atomic_t; a lock-free
// atomic is as safe to store to from a signal handler.
std::atomic<int> received{0};
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void onSignal (int signal)
{
    received.store (signal, std::memory_order_relaxed);
}
} // namespace

namespace interrupt
{
void install()
{
    for (const auto signal : {SIGINT, SIGTERM})
    {
        struct sigaction previous = {};
        if (sigaction (signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (signal, &action, nullptr);
    }
}

int pending() noexcept
{
    return received.load (std::memory_order_relaxed);
}

void dieOfPending()
{
    const auto signal = pending();
    std::signal (signal, SIG_DFL);
    std::raise (signal);
    std::_Exit (128 + signal); // not reached unless the signal is blocked
}
} // namespace interrupt
