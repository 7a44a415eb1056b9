/*
 * Averages transfer speed exponentially, sampled at most every intervalMs, and derives seconds
 * left from it. begin() sets the starting time and bytes that the first update() measures from.
 */
#include "downloads/DownloadMeter.h"

namespace hub
{
void DownloadMeter::begin (juce::int64 nowMs, juce::int64 bytesDone)
{
    lastMs = nowMs;
    lastBytes = bytesDone;
    bytesPerSecond = 0.0;
    left = -1;
}

bool DownloadMeter::update (juce::int64 nowMs, juce::int64 bytesDone, juce::int64 total)
{
    const auto elapsedMs = nowMs - lastMs;

    if (elapsedMs < intervalMs)
        return false;

    const auto rate = (double) (bytesDone - lastBytes) * 1000.0 / (double) elapsedMs;
    // The first sample is taken as it is. After that, a speed of 800 B/s and a new 1600 B/s give
    // 1000 B/s.
    bytesPerSecond = bytesPerSecond > 0.0 ? 0.25 * rate + 0.75 * bytesPerSecond : rate;
    left = (bytesPerSecond > 1.0 && total > 0 && bytesDone < total)
               ? (juce::int64) ((double) (total - bytesDone) / bytesPerSecond)
               : -1;
    lastMs = nowMs;
    lastBytes = bytesDone;
    return true;
}
} // namespace hub
