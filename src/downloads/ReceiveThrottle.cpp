/*
 * Works from one running measure: the bytes counted since it began fall due at its start plus the
 * count divided by the rate, and the wait is how far that moment lies ahead of now.
 */
#include "downloads/ReceiveThrottle.h"

namespace hub
{
namespace
{
constexpr double freshMeasureMs = 1000.0;
} // namespace

int ReceiveThrottle::waitAfter (juce::int64 bytes, juce::int64 bytesPerSecond, double nowMs)
{
    if (bytesPerSecond <= 0)
    {
        limit = 0;
        return 0;
    }

    if (bytesPerSecond != limit)
    {
        limit = bytesPerSecond;
        startMs = nowMs;
        counted = 0;
    }

    counted += juce::jmax ((juce::int64) 0, bytes);
    const auto dueMs = startMs + (double) counted * 1000.0 / (double) limit;

    if (dueMs <= nowMs)
    {
        if (nowMs - startMs >= freshMeasureMs)
        {
            startMs = nowMs;
            counted = 0;
        }

        return 0;
    }

    // At 1000 bytes/s with 500 bytes counted 100 ms in: due at 500 ms, so a wait of 400 ms.
    return (int) std::ceil (dueMs - nowMs);
}
} // namespace hub
