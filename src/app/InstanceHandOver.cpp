#include "app/InstanceHandOver.h"

#include "core/Utf8Text.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>

namespace
{
struct HandOverState
{
    std::mutex lock;
    std::condition_variable changed;
    std::unique_ptr<hub::platform::SingleInstance> claim;
    std::function<void (const juce::String&)> receiver;
    juce::StringArray waiting;
    bool ending = false;
    juce::String unavailableReason;
};

HandOverState& state()
{
    static HandOverState instance;
    return instance;
}

/** One forwarded line on its way to the message thread. Taken (delivered or queued for the receiver) or
    given up (refused), never both. */
struct PendingLine
{
    enum class Fate
    {
        undecided,
        taken,
        givenUp
    };

    juce::String commandLine;
    Fate fate = Fate::undecided;
};

// On the message thread: hands the line over unless the hub is ending or the sender stopped waiting.
void takeOnMessageThread (const std::shared_ptr<PendingLine>& pending)
{
    std::function<void (const juce::String&)> receiver;
    {
        const std::lock_guard<std::mutex> guard (state().lock);

        if (pending->fate != PendingLine::Fate::undecided || state().ending)
        {
            if (pending->fate == PendingLine::Fate::undecided)
                pending->fate = PendingLine::Fate::givenUp;

            state().changed.notify_all();
            return;
        }

        pending->fate = PendingLine::Fate::taken;
        receiver = state().receiver;

        if (! receiver)
            state().waiting.add (pending->commandLine);

        state().changed.notify_all();
    }

    if (receiver)
        receiver (pending->commandLine);
}

// Arrives on the channel's listener thread: waits until the message thread has taken the line, so that
// the sender is told it arrived only when it really did.
bool deliverOnMessageThread (const juce::String& commandLine)
{
    auto pending = std::make_shared<PendingLine>();
    pending->commandLine = commandLine;

    {
        const std::lock_guard<std::mutex> guard (state().lock);

        if (state().ending)
            return false;
    }

    // callAsync fails once the message loop has been told to quit.
    if (! juce::MessageManager::callAsync ([pending] { takeOnMessageThread (pending); }))
        return false;

    std::unique_lock<std::mutex> guard (state().lock);
    state().changed.wait_for (guard, std::chrono::milliseconds (InstanceHandOver::deliveryTimeoutMs),
                              [&pending]
                              { return pending->fate != PendingLine::Fate::undecided || state().ending; });

    if (pending->fate == PendingLine::Fate::undecided)
        pending->fate = PendingLine::Fate::givenUp;

    return pending->fate == PendingLine::Fate::taken;
}

void report (const juce::String& line)
{
    std::cerr << line << std::endl;
}
} // namespace

std::optional<InstanceHandOver::Decision> InstanceHandOver::claimOrForward (const juce::String& commandLine,
                                                                            int timeoutMs)
{
    using Outcome = hub::platform::SingleInstance::ClaimOutcome;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    for (;;)
    {
        auto claim = hub::platform::SingleInstance::claim (applicationId, deliverOnMessageThread);

        if (claim.outcome == Outcome::claimed)
        {
            const std::lock_guard<std::mutex> guard (state().lock);
            state().claim = std::move (claim.instance);
            state().ending = false;
            state().unavailableReason.clear();
            return Decision::start;
        }

        if (claim.outcome == Outcome::unavailable)
        {
            // Better a second window than no hub at all.
            const std::lock_guard<std::mutex> guard (state().lock);
            state().unavailableReason = claim.problem;
            report ("Ombrix Hub: single instance unavailable (" + claim.problem + "); starting without it.");
            return Decision::start;
        }

        if (hub::platform::SingleInstance::sendToRunningInstance (applicationId, commandLine))
            return Decision::forwarded;

        // The running hub did not take the line: it is ending (its claim is about to go) or stuck.
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            report ("Ombrix Hub is already running but did not answer; this launch ends.");
            return std::nullopt;
        }

        juce::Thread::sleep (50);
    }
}

void InstanceHandOver::setReceiver (std::function<void (const juce::String&)> receiver)
{
    juce::StringArray waiting;
    {
        const std::lock_guard<std::mutex> guard (state().lock);
        state().receiver = receiver;

        if (receiver)
            waiting.swapWith (state().waiting);
    }

    if (receiver)
        for (const auto& line : waiting)
            receiver (line);
}

void InstanceHandOver::release()
{
    std::unique_ptr<hub::platform::SingleInstance> claim;
    {
        const std::lock_guard<std::mutex> guard (state().lock);
        state().ending = true;
        claim = std::move (state().claim);
        state().receiver = nullptr;
        state().changed.notify_all();
    }
    // Destroyed outside the lock: it joins the listener thread, which may be waiting for the lock (it
    // stops waiting as soon as it sees the hub ending).
    claim.reset();
}

juce::String InstanceHandOver::unavailableReason()
{
    const std::lock_guard<std::mutex> guard (state().lock);
    return state().unavailableReason;
}

juce::String InstanceHandOver::commandLineFrom (const juce::StringArray& arguments)
{
    juce::StringArray words;

    for (const auto& argument : arguments)
        words.add (argument.containsChar (' ') ? argument.quoted ('"') : argument);

    return words.joinIntoString (" ");
}
