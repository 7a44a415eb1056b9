#pragma once

#include "platform/SingleInstance.h"

#include <atomic>
#include <thread>

namespace hub::platform
{
/** The Linux single-instance claim (JUCE's own forwarding, MessageManager::broadcastMessage, does nothing
    on Linux, so this replaces it).

    In a folder only the user can use ($XDG_RUNTIME_DIR, else /tmp/ombrix-hub-<uid> made 0700 and checked
    to be the user's own real folder) the claim holds an flock on "<id>.lock" and listens on the Unix
    stream socket "<id>.sock" (mode 0600). A listener thread accepts connections, drops peers of another
    uid (SO_PEERCRED), reads one message (a 4-byte big-endian length, then at most 64 KiB of UTF-8) under
    a read timeout, answers one byte and calls the handler on that thread. A socket file left by a crashed
    process is replaced, since whoever holds the lock owns the socket's name. Destroying the claim stops
    the thread (waiting for a handler call in progress, so a handler must not wait for the thread that
    destroys the claim), removes the socket file and then releases the lock.
*/
class LinuxSingleInstance final : public SingleInstance
{
public:
    ~LinuxSingleInstance() override;

    /** As SingleInstance::claim, in the given folder (which must be private to the user). */
    static std::unique_ptr<LinuxSingleInstance>
    claimIn (const juce::File& folder, const juce::String& applicationId, MessageHandler handler);

    /** As SingleInstance::sendToRunningInstance, in the given folder. */
    static bool sendIn (const juce::File& folder, const juce::String& applicationId,
                        const juce::String& commandLine, int timeoutMs = 3000);

    /** The user's private runtime folder described above, created when needed; an invalid File when no
        safe folder can be had. */
    static juce::File runtimeFolder();

    /** The socket and lock files of an application id in a folder (the id is reduced to safe characters
        and a short hash). */
    static juce::File socketFileFor (const juce::File& folder, const juce::String& applicationId);
    static juce::File lockFileFor (const juce::File& folder, const juce::String& applicationId);

    /** The largest message accepted, in bytes. */
    static constexpr size_t maxMessageBytes = 64 * 1024;

private:
    LinuxSingleInstance (int lockFd, int listenFd, int wakeFd, juce::File socketFile, MessageHandler handler);

    void listen();
    void serve (int connection);

    const int lockFd;
    const int listenFd;
    const int wakeFd;
    const juce::File socketFile;
    const MessageHandler handler;
    std::atomic<bool> stopping{false};
    std::thread listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinuxSingleInstance)
};
} // namespace hub::platform
