#include "app/InstanceHandOver.h"
#include "core/Utf8Text.h"
#include <cstring>

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
struct HandOverState
{
    std::mutex lock;
    std::unique_ptr<hub::platform::SingleInstance> claim;
    std::function<void (const juce::String&)> receiver;
    juce::StringArray waiting;
};

HandOverState& state()
{
    static HandOverState instance;
    return instance;
}

// Arrives on the channel's listener thread: hop to the message thread before anything is touched.
void deliverOnMessageThread (const juce::String& commandLine)
{
    juce::MessageManager::callAsync (
        [commandLine]
        {
            std::function<void (const juce::String&)> receiver;
            {
                const std::lock_guard<std::mutex> guard (state().lock);
                receiver = state().receiver;

                if (! receiver)
                {
                    state().waiting.add (commandLine);
                    return;
                }
            }
            receiver (commandLine);
        });
}
} // namespace

bool InstanceHandOver::claimOrForward (const juce::String& commandLine)
{
    auto claim = hub::platform::SingleInstance::claim (applicationId, [] (const juce::String& line)
                                                       { deliverOnMessageThread (line); });
    if (claim != nullptr)
    {
        const std::lock_guard<std::mutex> guard (state().lock);
        state().claim = std::move (claim);
        return true;
    }

    if (! hub::platform::SingleInstance::sendToRunningInstance (applicationId, commandLine))
        std::cerr << "Ombrix Hub is already running but did not answer; this launch ends." << std::endl;

    return false;
}

void InstanceHandOver::setReceiver (std::function<void (const juce::String&)> receiver)
{
    juce::StringArray waiting;
    {
        const std::lock_guard<std::mutex> guard (state().lock);
        state().receiver = receiver;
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
        claim = std::move (state().claim);
        state().receiver = nullptr;
    }
    // Destroyed outside the lock: it joins the listener thread, which may be waiting for the lock.
    claim.reset();
}

juce::String InstanceHandOver::commandLineFrom (int argc, const char* const* argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
    {
        const auto argument = hub::textFromUtf8 (argv[i], std::strlen (argv[i]));
        arguments.add (argument.containsChar (' ') ? argument.quoted ('"') : argument);
    }

    return arguments.joinIntoString (" ");
}
