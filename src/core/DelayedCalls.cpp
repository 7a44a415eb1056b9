#include "core/DelayedCalls.h"

#include <limits>

namespace hub
{
namespace
{
bool isDue (juce::uint32 dueAt, juce::uint32 now) noexcept
{
    // The counter wraps after 49 days; the difference still orders two nearby times.
    return static_cast<juce::int32> (now - dueAt) >= 0;
}
} // namespace

DelayedCalls::~DelayedCalls()
{
    stopTimer();
}

void DelayedCalls::schedule (int delayMs, std::function<void()> call)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto now = juce::Time::getMillisecondCounter();
    calls.push_back ({now + static_cast<juce::uint32> (juce::jmax (0, delayMs)), std::move (call)});
    waitForNext();
}

void DelayedCalls::waitForNext()
{
    if (calls.empty())
    {
        stopTimer();
        return;
    }

    const auto now = juce::Time::getMillisecondCounter();
    auto soonest = std::numeric_limits<juce::int32>::max();

    for (const auto& waiting : calls)
        soonest = juce::jmin (soonest, static_cast<juce::int32> (waiting.dueAt - now));

    startTimer (juce::jmax (1, soonest));
}

void DelayedCalls::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    std::vector<std::function<void()>> due;

    for (auto it = calls.begin(); it != calls.end();)
    {
        if (isDue (it->dueAt, now))
        {
            due.push_back (std::move (it->call));
            it = calls.erase (it);
        }
        else
        {
            ++it;
        }
    }

    waitForNext();

    // Last, and without touching this object again: a call may schedule another or end the owner.
    for (auto& call : due)
        if (call != nullptr)
            call();
}
} // namespace hub
