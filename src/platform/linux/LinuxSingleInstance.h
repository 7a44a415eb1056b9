#pragma once

#include "platform/SingleInstance.h"

#include <atomic>
#include <thread>

namespace hub::platform
{
/** The Linux single-instance claim (JUCE's own forwarding, MessageManager::broadcastMessage, does nothing
    on Linux, so this replaces it).

    In a folder only the user can use ($XDG_RUNTIME_DIR, else a 0700 folder in the user's own cache folder;
    never a name in the shared /tmp that another user could take first) the claim holds an flock on
    "<id>.lock" and listens on the Unix stream socket "<id>.sock" (mode 0600). A socket path longer than a
    socket address holds (108 bytes) is reached through the short name /proc/self/fd/<folder>/<id>.sock.
    A listener thread accepts connections, drops peers of another uid (SO_PEERCRED), reads one message (a
    4-byte big-endian length, then at most 64 KiB of UTF-8) under a read timeout, calls the handler on
    that thread and answers one byte only when the handler took the line. A socket file left by a crashed
    process is replaced, since whoever holds the lock owns the socket's name. Destroying the claim stops
    the thread (waiting for a handler call in progress, so a handler must not wait for the thread that
    destroys the claim), removes the socket file and then releases the lock.
*/
class LinuxSingleInstance final : public SingleInstance
{
public:
    ~LinuxSingleInstance() override;

    /** As SingleInstance::claim, in the given folder (which must be private to the user). */
    static Claim claimIn (const juce::File& folder, const juce::String& applicationId,
                          MessageHandler handler);

    /** As SingleInstance::sendToRunningInstance, in the given folder. */
    static bool sendIn (const juce::File& folder, const juce::String& applicationId,
                        const juce::String& commandLine, int timeoutMs = 5000);

    /** The user's private runtime folder described above, created when needed; an invalid File when no
        safe folder can be had. */
    static juce::File runtimeFolder();

    /** The fallback runtime folder when $XDG_RUNTIME_DIR is missing or unusable: "ombrix-hub-runtime" in
        $XDG_CACHE_HOME, else in ~/.cache. */
    static juce::File fallbackRuntimeFolder();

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
