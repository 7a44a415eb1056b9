#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** Paces a reader to a rate for a transport that has no pacing of its own: told the bytes of each piece as
    it is taken, it says how long to wait before taking the next, so that the bytes taken since the limit
    was set never run ahead of the limit. A measure older than a second that is on time starts afresh, so a
    stall does not buy a burst later. Pure: the caller passes the clock. One thread.
*/
class ReceiveThrottle final
{
public:
    /** Counts `bytes` taken at nowMs under a limit of bytesPerSecond (0 or less: none); returns the
        milliseconds to wait before the next piece, 0 when none. A new limit starts a new measure. */
    int waitAfter (juce::int64 bytes, juce::int64 bytesPerSecond, double nowMs);

private:
    juce::int64 limit = 0;
    double startMs = 0.0;
    juce::int64 counted = 0;
};
} // namespace hub
