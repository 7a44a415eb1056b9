#pragma once

#include "platform/SingleInstance.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>

/** Keeps one hub running per user. Runs before JUCE starts the application: the first process claims the
    instance and later receives the command lines of later launches; a later process forwards its command
    line and ends.

    JUCE's own forwarding (moreThanOneInstanceAllowed() returning false) does nothing on Linux, where
    MessageManager::broadcastMessage is empty, so the hand-over goes through the platform's channel and
    JUCE's check is switched off.
*/
class InstanceHandOver final
{
public:
    static constexpr const char* applicationId = "ombrix-hub";

    /** Either claims the instance (returns true: start the application) or forwards the command line to the
        running hub (returns false: end this process). */
    static bool claimOrForward (const juce::String& commandLine);

    /** Sets who receives forwarded command lines (on the message thread). Lines that arrived before a
        receiver was set are delivered to it at once. */
    static void setReceiver (std::function<void (const juce::String&)> receiver);

    /** Stops listening; called at shutdown. */
    static void release();

    /** The command line as JUCE presents it to anotherInstanceStarted: the arguments joined with spaces,
        any argument holding a space in double quotes. */
    static juce::String commandLineFrom (int argc, const char* const* argv);
};
