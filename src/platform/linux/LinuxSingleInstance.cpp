#include "platform/linux/LinuxSingleInstance.h"

#include "platform/Crypto.h"
#include "platform/linux/PosixFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
constexpr int listenBacklog = 8;
constexpr int serverReadTimeoutMs = 2000;
constexpr unsigned char acknowledgement = 'K';

void closeFd (int fd)
{
    if (fd >= 0)
        ::close (fd);
}

juce::String safeIdOf (const juce::String& applicationId)
{
    juce::String safe;

    for (auto p = applicationId.getCharPointer(); ! p.isEmpty() && safe.length() < 40; ++p)
    {
        const auto c = *p;
        safe << juce::String::charToString (
            (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80) || c == '-' || c == '.' ? c : '_');
    }

    // The hash keeps ids apart that reduce to the same safe characters.
    return "ombrix-hub-" + safe + "-" +
           sha256Hex (applicationId.toRawUTF8(), applicationId.getNumBytesAsUTF8()).substring (0, 12);
}

bool fillAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName();
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;

    if (path.getNumBytesAsUTF8() + 1 > sizeof (address.sun_path))
        return false;

    std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
    return true;
}

bool peerIsSameUser (int fd)
{
    ucred credentials{};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof (credentials) && credentials.uid == ::getuid();
}

void setTimeouts (int fd, int timeoutMs)
{
    timeval timeout{};
    timeout.tv_sec = timeoutMs / 1000;
    timeout.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
    ::setsockopt (fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof (timeout));
}

/** A folder usable for the lock and the socket: a real folder of this user that no one else may enter. */
bool isPrivateFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

//==============================================================================
juce::File LinuxSingleInstance::runtimeFolder()
{
    const auto runtimeDir = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (juce::File::isAbsolutePath (runtimeDir) && isPrivateFolder (juce::File (runtimeDir)))
        return juce::File (runtimeDir);

    const juce::File fallback ("/tmp/ombrix-hub-" + juce::String (static_cast<juce::int64> (::getuid())));
    return posix::ensurePrivateFolder (fallback) ? fallback : juce::File();
}

juce::File LinuxSingleInstance::socketFileFor (const juce::File& folder, const juce::String& applicationId)
{
    return folder.getChildFile (safeIdOf (applicationId) + ".sock");
}

juce::File LinuxSingleInstance::lockFileFor (const juce::File& folder, const juce::String& applicationId)
{
    return folder.getChildFile (safeIdOf (applicationId) + ".lock");
}

std::unique_ptr<LinuxSingleInstance> LinuxSingleInstance::claimIn (const juce::File& folder,
                                                                   const juce::String& applicationId,
                                                                   MessageHandler handler)
{
    if (folder == juce::File() || ! isPrivateFolder (folder))
        return nullptr;

    const auto socketFile = socketFileFor (folder, applicationId);
    sockaddr_un address{};

    if (! fillAddress (socketFile, address))
        return nullptr;

    const int lockFd = ::open (lockFileFor (folder, applicationId).getFullPathName().toRawUTF8(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (lockFd < 0)
        return nullptr;

    struct stat lockInfo
    {
    };

    if (::fstat (lockFd, &lockInfo) != 0 || ! S_ISREG (lockInfo.st_mode) || lockInfo.st_uid != ::getuid() ||
        ::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        closeFd (lockFd);
        return nullptr;
    }

    // Holding the lock makes this process the owner of the socket's name: anything there is stale.
    ::unlink (socketFile.getFullPathName().toRawUTF8());

    const int listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    const bool listening =
        listenFd >= 0 && wakeFd >= 0 &&
        ::bind (listenFd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 &&
        ::chmod (socketFile.getFullPathName().toRawUTF8(), 0600) == 0 &&
        ::listen (listenFd, listenBacklog) == 0;

    if (! listening)
    {
        if (listenFd >= 0)
            ::unlink (socketFile.getFullPathName().toRawUTF8());

        closeFd (listenFd);
        closeFd (wakeFd);
        closeFd (lockFd);
        return nullptr;
    }

    return std::unique_ptr<LinuxSingleInstance> (
        new LinuxSingleInstance (lockFd, listenFd, wakeFd, socketFile, std::move (handler)));
}

bool LinuxSingleInstance::sendIn (const juce::File& folder, const juce::String& applicationId,
                                  const juce::String& commandLine, int timeoutMs)
{
    const auto size = commandLine.getNumBytesAsUTF8();
    sockaddr_un address{};

    if (folder == juce::File() || ! isPrivateFolder (folder) || size > maxMessageBytes ||
        ! fillAddress (socketFileFor (folder, applicationId), address))
        return false;

    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd < 0)
        return false;

    // On Linux the send timeout also bounds connect() on a Unix socket whose backlog is full.
    setTimeouts (fd, juce::jmax (1, timeoutMs));

    unsigned char header[4]{static_cast<unsigned char> (size >> 24), static_cast<unsigned char> (size >> 16),
                            static_cast<unsigned char> (size >> 8), static_cast<unsigned char> (size)};
    unsigned char answer = 0;

    const bool ok = ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0 &&
                    peerIsSameUser (fd) && posix::writeFully (fd, header, sizeof (header)) &&
                    posix::writeFully (fd, commandLine.toRawUTF8(), size) &&
                    posix::readFully (fd, &answer, 1) == 1 && answer == acknowledgement;

    closeFd (fd);
    return ok;
}

//==============================================================================
LinuxSingleInstance::LinuxSingleInstance (int lock, int listenSocket, int wake, juce::File socket,
                                          MessageHandler h)
    : lockFd (lock)
    , listenFd (listenSocket)
    , wakeFd (wake)
    , socketFile (std::move (socket))
    , handler (std::move (h))
{
    listener = std::thread ([this] { listen(); });
}

LinuxSingleInstance::~LinuxSingleInstance()
{
    stopping = true;
    const juce::uint64 one = 1;
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));

    if (listener.joinable())
        listener.join();

    closeFd (listenFd);
    closeFd (wakeFd);
    // The name goes before the lock: once the lock is free, the next claimer's socket must not be removed.
    ::unlink (socketFile.getFullPathName().toRawUTF8());
    closeFd (lockFd);
}

void LinuxSingleInstance::listen()
{
    juce::Thread::setCurrentThreadName ("Ombrix instance");

    while (! stopping)
    {
        pollfd watched[2]{{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};

        if (::poll (watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        if (stopping || (watched[1].revents & POLLIN) != 0)
            break;

        if ((watched[0].revents & POLLIN) == 0)
            continue;

        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            continue;

        serve (connection);
        closeFd (connection);
    }
}

void LinuxSingleInstance::serve (int connection)
{
    if (! peerIsSameUser (connection))
        return;

    setTimeouts (connection, serverReadTimeoutMs);

    unsigned char header[4]{};

    if (posix::readFully (connection, header, sizeof (header)) != static_cast<long> (sizeof (header)))
        return;

    const auto size = (static_cast<size_t> (header[0]) << 24) | (static_cast<size_t> (header[1]) << 16) |
                      (static_cast<size_t> (header[2]) << 8) | static_cast<size_t> (header[3]);

    if (size > maxMessageBytes)
        return;

    juce::HeapBlock<char> body (size + 1, true);

    if (posix::readFully (connection, body.get(), size) != static_cast<long> (size) ||
        ! juce::CharPointer_UTF8::isValidString (body.get(), static_cast<int> (size)) ||
        std::memchr (body.get(), 0, size) != nullptr)
        return;

    if (! posix::writeFully (connection, &acknowledgement, 1))
        return;

    if (handler != nullptr)
        handler (juce::String (juce::CharPointer_UTF8 (body.get()), size));
}

//==============================================================================
std::unique_ptr<SingleInstance> SingleInstance::claim (const juce::String& applicationId,
                                                       MessageHandler handler)
{
    return LinuxSingleInstance::claimIn (LinuxSingleInstance::runtimeFolder(), applicationId,
                                         std::move (handler));
}

bool SingleInstance::sendToRunningInstance (const juce::String& applicationId,
                                            const juce::String& commandLine, int timeoutMs)
{
    return LinuxSingleInstance::sendIn (LinuxSingleInstance::runtimeFolder(), applicationId, commandLine,
                                        timeoutMs);
}
} // namespace hub::platform
