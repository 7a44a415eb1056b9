#include "core/DelayedCalls.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

#include <memory>

TEST (DelayedCalls, CallsRunInTheOrderTheyAreDueAndThoseStillWaitingGoWithTheOwner)
{
    std::vector<int> ran;
    auto calls = std::make_unique<hub::DelayedCalls>();
    calls->schedule (60, [&ran] { ran.push_back (2); });
    calls->schedule (0, [&ran] { ran.push_back (1); });
    calls->schedule (60000, [&ran] { ran.push_back (3); });

    ASSERT_TRUE (hub::test::pumpUntil ([&ran] { return ran.size() == 2; }));
    EXPECT_EQ (ran, (std::vector<int>{1, 2}));
    EXPECT_EQ (calls->pending(), 1u);

    // Nothing is left behind: the sanitizer build would report a call that outlived its owner.
    calls.reset();
    hub::test::pumpUntil ([] { return false; }, 100);
    EXPECT_EQ (ran.size(), 2u);
}

TEST (DelayedCalls, ACallMayScheduleAnotherAndEndItsOwner)
{
    auto calls = std::make_unique<hub::DelayedCalls>();
    bool second = false;
    calls->schedule (0,
                     [&]
                     {
                         calls->schedule (0,
                                          [&]
                                          {
                                              second = true;
                                              calls.reset();
                                          });
                     });

    ASSERT_TRUE (hub::test::pumpUntil ([&] { return second; }));
    EXPECT_EQ (calls, nullptr);
}
