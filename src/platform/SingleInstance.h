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

    /** Called with each command line a later process sent. Arrives on a background thread: the receiver
        moves it to the message thread itself. */
    using MessageHandler = std::function<void (const juce::String& commandLine)>;

    /** Tries to become the running instance for this user and application id. Returns the claim (keep it
        alive while the process runs; destroying it releases the lock and closes the channel), or nullptr
        when another process holds it. */
    static std::unique_ptr<SingleInstance> claim (const juce::String& applicationId, MessageHandler handler);

    /** Sends a command line to the running instance; false when none answers within the timeout. */
    static bool sendToRunningInstance (const juce::String& applicationId, const juce::String& commandLine,
                                       int timeoutMs = 3000);
};
} // namespace hub::platform
