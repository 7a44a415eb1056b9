#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The smoothed speed and time left of one transfer. Measures at most every 500 ms: the newest rate counts
    a quarter, the previous speed three quarters. Pure arithmetic on the times it is given. */
class DownloadMeter final
{
public:
    /** Starts measuring from `bytesDone` at `nowMs`. */
    void begin (juce::int64 nowMs, juce::int64 bytesDone);

    /** Takes a measurement when at least 500 ms passed since the last; returns true when it did.
        `total` is the expected size (0 or less when unknown). */
    bool update (juce::int64 nowMs, juce::int64 bytesDone, juce::int64 total);

    double speed() const { return bytesPerSecond; }

    /** Whole seconds left at the current speed; -1 when unknown (no speed yet, no total, or done). */
    juce::int64 secondsLeft() const { return left; }

    static constexpr juce::int64 intervalMs = 500;

private:
    juce::int64 lastMs = 0, lastBytes = 0, left = -1;
    double bytesPerSecond = 0.0;
};
} // namespace hub
