/*
 * Feeds a fresh throttle a sequence of pieces, each with its byte count, rate limit and current
 * time. After each piece it checks the wait, in milliseconds, that the throttle asks for before
 * the next read.
 */
#include "downloads/ReceiveThrottle.h"

#include <gtest/gtest.h>

using namespace hub;

TEST (ReceiveThrottle, PiecesTakenAtOnceWaitUntilTheLimitAllowsThem)
{
    struct Step
    {
        double nowMs;
        juce::int64 bytes, limit;
        int wait;
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
    };

    // At 1000 bytes/s, a 1000-byte piece taken at 0 is due at 1000, and a reader returning at 1500
    // waits only 500. A reader returning at 5000 waits 0, but its next piece waits the full 1000.
    // Switching to 4000 at time 10 measures 1000 bytes afresh, giving 250.
    const Case cases[] = {
        {"no limit never waits", {{0, 65536, 0, 0}, {1, 65536, 0, 0}}},
        {"each piece is due when the limit allows it",
         {{0, 1000, 1000, 1000}, {1000, 1000, 1000, 1000}, {2000, 500, 1000, 500}}},
        {"a reader that came back late owes nothing", {{0, 1000, 1000, 1000}, {1500, 1000, 1000, 500}}},
        {"a stall does not buy a burst afterwards",
         {{0, 1000, 1000, 1000}, {5000, 1000, 1000, 0}, {5000, 1000, 1000, 1000}}},
        {"a new limit starts a new measure",
         {{0, 1000, 1000, 1000}, {10, 1000, 4000, 250}, {20, 1000, 0, 0}, {30, 4000, 2000, 2000}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ReceiveThrottle throttle;

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const auto& step = c.steps[i];
            EXPECT_EQ (throttle.waitAfter (step.bytes, step.limit, step.nowMs), step.wait) << "step " << i;
        }
    }
}
