#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace hub
{
/** Calls made on the message thread after a delay, owned by whoever scheduled them.

    juce::Timer::callAfterDelay keeps each call alive until it fires, so a call still waiting when the
    program ends is never freed. These are dropped with their owner instead. Message thread only. */
class DelayedCalls final : private juce::Timer
{
public:
    DelayedCalls() = default;
    ~DelayedCalls() override;

    void schedule (int delayMs, std::function<void()> call);

    /** How many calls are waiting. */
    size_t pending() const noexcept { return calls.size(); }

private:
    struct Waiting
    {
        juce::uint32 dueAt = 0;
        std::function<void()> call;
    };

    void timerCallback() override;
    void waitForNext();

    std::vector<Waiting> calls;

    JUCE_DECLARE_NON_COPYABLE (DelayedCalls)
};
} // namespace hub
