/*
 * A test clock moved only by hand: schedule stores a callback due at now plus its delay, and
 * advanceTo runs every callback due by the given time, earliest first.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace hub::test
{
/** Runs scheduled callbacks when its clock is moved past their time, in time order. */
class ManualScheduler
{
public:
    void schedule (int delayMs, std::function<void()> callback)
    {
        // With now at 0, schedule(100, a), schedule(50, b) and advanceTo(120) run b, then a, and
        // leave now at 120.
        pending.push_back ({now + delayMs, std::move (callback)});
    }

    void advanceTo (juce::int64 time)
    {
        for (;;)
        {
            // Searched again on each pass, so a callback scheduled inside the window still runs in
            // this advance; among equal times the earliest scheduled runs first.
            auto next = std::min_element (pending.begin(), pending.end(),
                                          [] (const auto& a, const auto& b) { return a.first < b.first; });

            if (next == pending.end() || next->first > time)
                break;

            // Set before the call, so a callback that schedules again measures its delay from its
            // own due time.
            now = next->first;
            auto callback = std::move (next->second);
            // Erased before the call, so a callback that schedules more work never leaves next
            // pointing at a moved element.
            pending.erase (next);
            callback();
        }

        now = time;
    }

    juce::int64 now = 0;
    std::vector<std::pair<juce::int64, std::function<void()>>> pending;
};
} // namespace hub::test
