/*
 * Backs the BackgroundWork functions with one shared state that is never freed. It holds a worker
 * count guarded by a mutex, a condition variable woken on each ended(), and an atomic stopping
 * flag that is read and written without the lock.
 */
#include "service/BackgroundWork.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hub::BackgroundWork
{
namespace
{
struct State
{
    std::mutex lock;
    std::condition_variable idle;
    int count = 0;
    std::atomic<bool> stopping{false};
};

// Leaked on purpose: workers may end after static destructors have begun.
State& state()
{
    static auto* shared = new State();
    return *shared;
}
} // namespace

void began() noexcept
{
    const std::lock_guard<std::mutex> guard (state().lock);
    ++state().count;
}

void ended() noexcept
{
    auto& shared = state();
    {
        const std::lock_guard<std::mutex> guard (shared.lock);
        --shared.count;
    }
    // Notified after the lock is released, so a woken waiter can take the lock at once.
    shared.idle.notify_all();
}

void beginShutdown() noexcept
{
    state().stopping = true;
}

bool shuttingDown() noexcept
{
    return state().stopping.load();
}

bool waitUntilIdle (int timeoutMs)
{
    auto& shared = state();
    std::unique_lock<std::mutex> guard (shared.lock);
    // Returns at once if the count is already zero, and the predicate ignores spurious wakeups. A
    // false result means the time ran out with workers still counted.
    return shared.idle.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                 [&shared] { return shared.count == 0; });
}

int running() noexcept
{
    const std::lock_guard<std::mutex> guard (state().lock);
    return state().count;
}
} // namespace hub::BackgroundWork
