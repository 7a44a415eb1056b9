#pragma once

#include <juce_core/juce_core.h>

namespace hub::test
{
/** Polls a condition every `pollMs` until it holds or the time is up; whether it held. The bound is a
    safety net against a hang on a loaded machine, never a measure of speed. */
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 30000, int pollMs = 40)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (condition())
            return true;

        juce::Thread::sleep (pollMs);
    }

    return condition();
}
} // namespace hub::test
