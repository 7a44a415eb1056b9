#include "app/InstanceHandOver.h"
#include "platform/linux/LinuxSingleInstance.h"
#include "support/LocalService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>

namespace hub
{
namespace
{
using Decision = InstanceHandOver::Decision;

/** The hand-over in a private runtime folder of its own, so that no running hub or other test is touched. */
struct InstanceHandOverTest : ::testing::Test
{
    test::TemporaryFolder temp;
    std::unique_ptr<test::ScopedEnvironmentVariable> runtime;
    juce::StringArray received;

    void SetUp() override
    {
        ASSERT_EQ (::chmod (temp.path().getFullPathName().toRawUTF8(), 0700), 0);
        runtime = std::make_unique<test::ScopedEnvironmentVariable> (
            "XDG_RUNTIME_DIR", temp.path().getFullPathName().toStdString());
    }

    void TearDown() override { InstanceHandOver::release(); }

    void receive()
    {
        InstanceHandOver::setReceiver ([this] (const juce::String& line) { received.add (line); });
    }

    static std::future<bool> sendInBackground (const juce::String& line)
    {
        return std::async (std::launch::async,
                           [line] {
                               return platform::SingleInstance::sendToRunningInstance (
                                   InstanceHandOver::applicationId, line);
                           });
    }

    template <typename Result>
    static bool isReady (const std::future<Result>& future)
    {
        return future.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    }
};
} // namespace

TEST_F (InstanceHandOverTest, ALineIsAcknowledgedOnlyOnceTheRunningHubTookIt)
{
    ASSERT_EQ (InstanceHandOver::claimOrForward (""), Decision::start);
    receive();

    auto taken = sendInBackground ("ombrixhub://auth?code=1");
    ASSERT_TRUE (test::pumpUntil ([&] { return isReady (taken); }));
    EXPECT_TRUE (taken.get());
    EXPECT_EQ (received, juce::StringArray ("ombrixhub://auth?code=1"));

    // Shutdown begins while a launch waits for the message thread: that launch must not be told its line
    // arrived (it used to be acknowledged first, then dropped with the closing hub).
    auto late = sendInBackground ("ombrixhub://auth?code=2");
    juce::Thread::sleep (300);
    InstanceHandOver::release();

    EXPECT_FALSE (late.get());
    test::pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (received, juce::StringArray ("ombrixhub://auth?code=1"));

    // With the claim given up, the next launch becomes the running hub itself.
    EXPECT_EQ (InstanceHandOver::claimOrForward ("ombrixhub://auth?code=2"), Decision::start);
}

TEST_F (InstanceHandOverTest, ALaunchThatMeetsAnEndingHubTakesItsPlace)
{
    // The other hub refuses lines (it is ending) and lets its claim go a moment later.
    auto ending = platform::LinuxSingleInstance::claimIn (temp.path(), InstanceHandOver::applicationId,
                                                          [] (const juce::String&) { return false; });
    ASSERT_EQ (ending.outcome, platform::SingleInstance::ClaimOutcome::claimed);

    auto launch =
        std::async (std::launch::async, [] { return InstanceHandOver::claimOrForward ("again", 8000); });
    juce::Thread::sleep (300);
    EXPECT_FALSE (isReady (launch));
    ending.instance.reset();

    EXPECT_EQ (launch.get(), Decision::start);
}

TEST_F (InstanceHandOverTest, ALaunchThatCanNeitherHandOverNorClaimFails)
{
    auto stuck = platform::LinuxSingleInstance::claimIn (temp.path(), InstanceHandOver::applicationId,
                                                         [] (const juce::String&) { return false; });
    ASSERT_EQ (stuck.outcome, platform::SingleInstance::ClaimOutcome::claimed);

    EXPECT_EQ (InstanceHandOver::claimOrForward ("again", 300), std::nullopt);
}

TEST_F (InstanceHandOverTest, AnUnusableRuntimeFolderStartsTheHubWithoutSingleInstance)
{
    ASSERT_EQ (::chmod (temp.path().getFullPathName().toRawUTF8(), 0755), 0);
    const test::ScopedEnvironmentVariable cache ("XDG_CACHE_HOME", "/proc/no-such-cache");

    EXPECT_EQ (InstanceHandOver::claimOrForward (""), Decision::start);
    EXPECT_TRUE (InstanceHandOver::unavailableReason().contains ("no private runtime folder"));
}
} // namespace hub
