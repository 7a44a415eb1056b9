#pragma once

#include <juce_core/juce_core.h>

namespace hub::test
{
/** Polls a condition until it holds or the time is up; whether it held. The bound is a safety net against
    a hang on a loaded machine, never a measure of speed. */
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 30000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (condition())
            return true;

        juce::Thread::sleep (40);
    }

    return condition();
}
} // namespace hub::test
