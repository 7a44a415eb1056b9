#pragma once

#include "platform/SingleInstance.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

/** Keeps one hub running per user. Runs before JUCE starts the application: the first process claims the
    instance and later receives the command lines of later launches; a later process forwards its command
    line and ends.

    JUCE's own forwarding (moreThanOneInstanceAllowed() returning false) does nothing on Linux, where
    MessageManager::broadcastMessage is empty, so the hand-over goes through the platform's channel and
    JUCE's check is switched off.

    A forwarded line is acknowledged only once the running hub's message thread has taken it. From the
    moment the running hub begins to shut down it takes nothing and gives up its claim, so a launch made
    then becomes the next running hub instead of being acknowledged and lost.
*/
class InstanceHandOver final
{
public:
    static constexpr const char* applicationId = "ombrix-hub";

    /** What main() does after claimOrForward. */
    enum class Decision
    {
        start,    ///< this process is the hub (with single instance, or without it when it is unavailable)
        forwarded ///< the running hub took the command line: end this process with success
    };

    /** Claims the instance, or forwards the command line to the running hub. When the running hub does not
        take the line (it is ending), tries again to claim and forward until timeoutMs has passed. Returns
        nothing when the line could be neither delivered nor claimed: end this process with a failure. */
    static std::optional<Decision> claimOrForward (const juce::String& commandLine, int timeoutMs = 10000);

    /** Sets who receives forwarded command lines (on the message thread). Lines that arrived before a
        receiver was set are delivered to it at once. */
    static void setReceiver (std::function<void (const juce::String&)> receiver);

    /** Called when shutdown begins, on the message thread: takes no more lines and releases the claim, so
        the next launch starts as the running hub. Also safe to call again later. */
    static void release();

    /** Why this hub runs without single instance, for the log; empty when it has the claim. */
    static juce::String unavailableReason();

    /** The command line as JUCE presents it to anotherInstanceStarted: the arguments joined with spaces,
        any argument holding a space in double quotes. */
    static juce::String commandLineFrom (const juce::StringArray& arguments);

    /** The longest a forwarded line waits for the message thread to take it before it is refused. */
    static constexpr int deliveryTimeoutMs = 2000;
};
