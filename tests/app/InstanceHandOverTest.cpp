#include "app/InstanceHandOver.h"
#include "platform/linux/LinuxSingleInstance.h"
#include "support/LocalService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace hub
{
namespace
{
using Decision = InstanceHandOver::Decision;

/** True while the running hub's listener thread sleeps on a condition variable: the one wait of its line
    handler, entered once the line is posted to the message thread. The hand-over shows that moment in no
    other way, so the thread's system call is read from /proc (a lock it waited for would be a plain
    FUTEX_WAIT, not the condition variable's FUTEX_WAIT_BITSET). */
bool listenerWaitsForTheMessageThread()
{
    for (const auto& task :
         juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
    {
        std::ifstream comm (task.getChildFile ("comm").getFullPathName().toStdString());
        std::string name;
        std::getline (comm, name);

        if (name != "Ombrix instance")
            continue;

        // "<number> <first argument> <second argument> ...", the arguments in hexadecimal; a futex call's
        // second argument is its operation.
        std::ifstream syscall (task.getChildFile ("syscall").getFullPathName().toStdString());
        long number = -1;
        std::string address, operation;
        syscall >> number >> address >> operation;
        const auto command = (int) std::strtoul (operation.c_str(), nullptr, 16) & FUTEX_CMD_MASK;
        return number == SYS_futex && command == FUTEX_WAIT_BITSET;
    }

    return false;
}

/** Waits until done() holds without running any message (a message run would hand the line over); false
    when it still does not after limitMs. */
bool waitWithoutRunningMessages (const std::function<bool()>& done, int limitMs = 20000)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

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
    ASSERT_TRUE (waitWithoutRunningMessages (listenerWaitsForTheMessageThread));
    InstanceHandOver::release();

    EXPECT_FALSE (late.get());
    ASSERT_TRUE (test::runPostedMessages()); // the line's own message, which now finds the hub ending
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
