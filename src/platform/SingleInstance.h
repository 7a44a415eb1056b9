#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace hub::platform
{
/** One running hub per user. The first process claims a per-user lock and listens on a local channel that
    only the user can open; a later process finds the lock taken, sends its command line over the channel
    and exits.
*/
class SingleInstance
{
public:
    virtual ~SingleInstance() = default;

    /** Called with each command line a later process sent. Returns true once the line has been handed to
        the application (the sender is then told it arrived), false when it cannot be taken any more (the
        application is ending: the sender hears nothing and tries again). Arrives on a background thread:
        the receiver moves it to the message thread itself. */
    using MessageHandler = std::function<bool (const juce::String& commandLine)>;

    enum class ClaimOutcome
    {
        claimed,       ///< this process is the running instance
        heldByAnother, ///< another process holds the claim: forward to it
        unavailable    ///< the claim could not be set up at all (see problem): run without single instance
    };

    struct Claim
    {
        ClaimOutcome outcome = ClaimOutcome::unavailable;
        std::unique_ptr<SingleInstance> instance; ///< set when claimed; keep it alive while the process runs
        juce::String problem;                     ///< why it is unavailable, for the log
    };

    /** Tries to become the running instance for this user and application id. Destroying the claimed
        instance releases the lock and closes the channel. */
    static Claim claim (const juce::String& applicationId, MessageHandler handler);

    /** Sends a command line to the running instance; true only when it answered that the line arrived
        within the timeout. */
    static bool sendToRunningInstance (const juce::String& applicationId, const juce::String& commandLine,
                                       int timeoutMs = 5000);
};
} // namespace hub::platform
