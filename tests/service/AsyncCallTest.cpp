/*
 * Tests runThenDeliver when no worker can be launched, which holds only inside a
 * ScopedWorkerLaunchRefusal scope, and when one does start. A refused launch never runs the job:
 * the fallback value (here -1) is posted and reaches the callback later, on the message thread. If
 * the AliveFlag is destroyed before the posted messages run, the callback is skipped. A worker
 * that starts delivers its job's value and no fallback beside it.
 */
#include "service/AsyncCall.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace hub
{
TEST (AsyncCallWithoutWorker, deliversTheFallbackLaterOnTheMessageThread)
{
    AliveFlag alive;
    std::optional<int> delivered;
    bool onMessageThread = false;
    bool jobRan = false;

    {
        ScopedWorkerLaunchRefusal refused;

        runThenDeliver<int> (
            alive.handle(),
            [&jobRan]
            {
                jobRan = true;
                return 42;
            },
            [&] (int value)
            {
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                delivered = value;
            },
            -1);
    }

    // Never inside the call: the caller finishes its own bookkeeping before it hears the failure.
    EXPECT_FALSE (delivered.has_value());

    ASSERT_TRUE (test::pumpUntil ([&] { return delivered.has_value(); }));
    EXPECT_EQ (*delivered, -1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_FALSE (jobRan);
}

TEST (AsyncCallWithoutWorker, dropsTheFallbackWhenTheReceiverIsGone)
{
    auto alive = std::make_unique<AliveFlag>();
    bool delivered = false;
    {
        ScopedWorkerLaunchRefusal refused;
        runThenDeliver<int> (
            alive->handle(), [] { return 1; }, [&] (int) { delivered = true; }, -1);
    }

    alive.reset();

    ASSERT_TRUE (test::runPostedMessages());
    EXPECT_FALSE (delivered);
}

TEST (AsyncCallWithoutWorker, aStartedWorkerDeliversOnlyItsOwnOutcome)
{
    AliveFlag alive;
    std::vector<int> delivered;

    runThenDeliver<int> (
        alive.handle(), [] { return 7; }, [&] (int value) { delivered.push_back (value); }, -1);

    ASSERT_TRUE (test::pumpUntil ([&] { return ! delivered.empty(); }));
    // Running the remaining posted messages after the first delivery shows that no fallback
    // follows it, so the vector holds just the 7.
    ASSERT_TRUE (test::runPostedMessages());
    EXPECT_EQ (delivered, std::vector<int> ({7}));
}
} // namespace hub
