#pragma once

#include "platform/SingleInstance.h"

#include <atomic>
#include <thread>

namespace hub::platform
{
/** The Windows single-instance claim.

    The claim is a named mutex in the session's own namespace ("Local\\<name>"); whoever created it
    listens on the named pipe "\\\\.\\pipe\\<name>". The name holds the application id (reduced to safe
    characters) and a hash of the id and the user's SID, so two users on one machine never meet. The pipe
    is created as the first instance of its name, refuses remote clients and lets only the user's own SID
    open it; a sender checks that the process serving the pipe runs as the same user before it writes, so
    a pipe set up first by someone else never receives a command line.

    One message per connection: the UTF-8 command line as one pipe message of at most maxMessageBytes. A
    listener thread calls the handler and answers one byte only when the handler took the line, then waits
    for the sender to close its end. Destroying the claim stops the thread (waiting for a handler call in
    progress), closes the pipe and releases the mutex.
*/
class WindowsSingleInstance final : public SingleInstance
{
public:
    ~WindowsSingleInstance() override;

    /** The name shared by the mutex and the pipe for this user and application id; empty when the user's
        SID cannot be read. */
    static juce::String channelNameFor (const juce::String& applicationId);

    /** The largest message accepted, in bytes. */
    static constexpr int maxMessageBytes = 64 * 1024;

    /** How long either side waits for the other's next step before giving up on a connection. */
    static constexpr int exchangeTimeoutMs = 5000;

private:
    friend class SingleInstance;

    WindowsSingleInstance (void* mutex, void* pipe, void* stopEvent, MessageHandler handler);

    void listen();
    bool waitForClient();
    void serve();

    void* const mutex;
    void* const pipe;
    void* const stopEvent;
    const MessageHandler handler;
    std::thread listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowsSingleInstance)
};
} // namespace hub::platform
