#pragma once

#include "service/BackgroundWork.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace hub
{
/** A receiver's liveness: the receiver owns one, workers hold only its weak handle. When the owner is
    destroyed (on the message thread) every outcome still on its way is dropped on arrival.
*/
class AliveFlag final
{
public:
    AliveFlag() = default;

    /** The handle that callbacks check before touching the receiver. */
    std::weak_ptr<const void> handle() const { return flag; }

private:
    std::shared_ptr<const void> flag = std::make_shared<char> (0);

    JUCE_DECLARE_NON_COPYABLE (AliveFlag)
};

/** While one exists, runThenDeliver starts no worker, as when the system refuses a new thread; tests
    walk the no-worker path with it. Any thread.
*/
class ScopedWorkerLaunchRefusal final
{
public:
    ScopedWorkerLaunchRefusal() noexcept { ++refusals(); }
    ~ScopedWorkerLaunchRefusal() { --refusals(); }

    /** True while any refusal is in scope. */
    static bool active() noexcept { return refusals().load() > 0; }

private:
    static std::atomic<int>& refusals() noexcept
    {
        static std::atomic<int> count{0};
        return count;
    }

    JUCE_DECLARE_NON_COPYABLE (ScopedWorkerLaunchRefusal)
};

/** Runs a blocking job on a short-lived worker (juce::Thread::launch) and hands its outcome to deliver on
    the message thread, unless the liveness handle has expired by then (the outcome is then dropped
    silently). The job must capture values, never references to the receiver.

    Returns false when the worker could not be started (nothing is delivered then; the overload below
    delivers a fallback instead). Call from any thread; deliver always runs on the message thread.
*/
template <typename Outcome>
bool runThenDeliver (std::weak_ptr<const void> liveness, std::function<Outcome()> job,
                     std::function<void (Outcome)> deliver)
{
    // Tests stand in for a system that has no thread to give.
    if (ScopedWorkerLaunchRefusal::active())
        return false;

    // Counted from before the launch, so a shutdown waiting for workers cannot miss one still starting.
    BackgroundWork::began();

    const auto launched = juce::Thread::launch (
        [liveness = std::move (liveness), job = std::move (job), deliver = std::move (deliver)]() mutable
        {
            struct EndsWithThisWorker
            {
                ~EndsWithThisWorker() { BackgroundWork::ended(); }
            } counted;

            auto outcome = std::make_shared<Outcome> (job());

            juce::MessageManager::callAsync (
                [liveness = std::move (liveness), deliver = std::move (deliver), outcome]
                {
                    // The receiver is destroyed on the message thread too, so this check cannot race it.
                    if (liveness.lock() != nullptr)
                        deliver (std::move (*outcome));
                });
        });

    if (! launched)
        BackgroundWork::ended();

    return launched;
}

/** Like runThenDeliver above, but when no worker can be started, hands whenNoWorker to deliver instead
    (the failure the caller would report), so a receiver always hears back once. That delivery is posted to
    the message thread and dropped like any other once the liveness handle has expired. Call from any
    thread; deliver always runs on the message thread, never inside this call.
*/
template <typename Outcome>
void runThenDeliver (std::weak_ptr<const void> liveness, std::function<Outcome()> job,
                     std::function<void (Outcome)> deliver, Outcome whenNoWorker)
{
    if (runThenDeliver<Outcome> (liveness, std::move (job), deliver))
        return;

    juce::MessageManager::callAsync (
        [liveness = std::move (liveness), deliver = std::move (deliver),
         outcome = std::make_shared<Outcome> (std::move (whenNoWorker))]
        {
            if (liveness.lock() != nullptr)
                deliver (std::move (*outcome));
        });
}
} // namespace hub
