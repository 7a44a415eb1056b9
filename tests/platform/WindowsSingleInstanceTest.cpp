#include "platform/windows/WindowsSingleInstance.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace hub::platform;

namespace
{
/** Collects the messages a claim receives on its listener thread; takes them while `accepting`. */
struct Inbox
{
    std::mutex lock;
    juce::StringArray messages;
    bool accepting = true;

    SingleInstance::MessageHandler handler()
    {
        return [this] (const juce::String& text)
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (accepting)
                messages.add (text);

            return accepting;
        };
    }

    juce::StringArray snapshot()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return messages;
    }
};

/** An id of this test run's own, so that a hub running in the same session is never reached. */
juce::String testId (const char* name)
{
    return juce::String ("Ombrix Hub test ") + name + " " + juce::String (juce::Random().nextInt64());
}
} // namespace

TEST (WindowsSingleInstance, TheFirstClaimHoldsAndLaterLaunchesHandTheirLineOver)
{
    const auto id = testId ("hand-over");
    Inbox inbox;
    auto first = SingleInstance::claim (id, inbox.handler());
    ASSERT_EQ (first.outcome, SingleInstance::ClaimOutcome::claimed) << first.problem;
    ASSERT_NE (first.instance, nullptr);

    const auto second = SingleInstance::claim (id, inbox.handler());
    EXPECT_EQ (second.outcome, SingleInstance::ClaimOutcome::heldByAnother);
    EXPECT_EQ (second.instance, nullptr);

    const juce::StringArray lines{
        "ombrixhub://auth?code=4%2F0Ab&state=s1", "",
        juce::String (juce::CharPointer_UTF8 ("\"C:\\Users\\J\xc3\xb6rg\" \xe2\x9c\x93"))};

    for (const auto& line : lines)
        EXPECT_TRUE (SingleInstance::sendToRunningInstance (id, line, 5000)) << line;

    EXPECT_EQ (inbox.snapshot(), lines) << inbox.snapshot().joinIntoString ("|");

    // Another application id is another claim.
    Inbox otherInbox;
    const auto other = SingleInstance::claim (testId ("other"), otherInbox.handler());
    EXPECT_EQ (other.outcome, SingleInstance::ClaimOutcome::claimed);
}

TEST (WindowsSingleInstance, ASenderHearsNoWhenTheLineWasNotTaken)
{
    const auto id = testId ("refused");
    Inbox inbox;
    auto claim = SingleInstance::claim (id, inbox.handler());
    ASSERT_EQ (claim.outcome, SingleInstance::ClaimOutcome::claimed) << claim.problem;

    {
        const std::lock_guard<std::mutex> guard (inbox.lock);
        inbox.accepting = false;
    }

    EXPECT_FALSE (SingleInstance::sendToRunningInstance (id, "relaunch", 3000));

    // Too long for one message: refused without reaching the running instance.
    {
        const std::lock_guard<std::mutex> guard (inbox.lock);
        inbox.accepting = true;
    }

    const auto tooLong = juce::String::repeatedString ("x", WindowsSingleInstance::maxMessageBytes + 1);
    EXPECT_FALSE (SingleInstance::sendToRunningInstance (id, tooLong, 3000));
    EXPECT_TRUE (inbox.snapshot().isEmpty());
}

TEST (WindowsSingleInstance, ReleasingTheClaimLetsTheNextLaunchTakeIt)
{
    const auto id = testId ("release");
    Inbox inbox;
    auto claim = SingleInstance::claim (id, inbox.handler());
    ASSERT_EQ (claim.outcome, SingleInstance::ClaimOutcome::claimed) << claim.problem;
    claim.instance.reset();

    // No one listens any more: the send fails. The guard only catches a send that hangs past its own
    // 300 ms, wide for a loaded machine under Wine.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (SingleInstance::sendToRunningInstance (id, "late", 300));
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 15000u);

    Inbox nextInbox;
    auto next = SingleInstance::claim (id, nextInbox.handler());
    ASSERT_EQ (next.outcome, SingleInstance::ClaimOutcome::claimed) << next.problem;
    EXPECT_TRUE (SingleInstance::sendToRunningInstance (id, "again", 5000));
    EXPECT_EQ (nextInbox.snapshot(), juce::StringArray ({"again"}))
        << nextInbox.snapshot().joinIntoString ("|");
    EXPECT_TRUE (inbox.snapshot().isEmpty());
}
