/*
 * Keeps one running hub per user and application id. The first process to take an exclusive flock
 * in a private folder binds a Unix socket beside the lock and serves forwarded command lines,
 * while later processes connect and send theirs. The claim and send entry points both resolve the
 * folder through runtimeFolder, and both file names come from the same reduced id, so the owner
 * and a sender meet at one path. claimIn must win the lock before it unlinks and binds the socket,
 * and the instance's destructor undoes these steps in reverse. A message is a four-byte big-endian
 * length, then the UTF-8 text, answered by one acknowledgement byte.
 */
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
// A full queue makes a sender's connect wait, and the sender's send timeout bounds that wait.
constexpr int listenBacklog = 8;
// Bounds each blocking read or write on an accepted connection to 2 s, so a peer that stops
// sending cannot stall the one listener thread indefinitely.
constexpr int serverReadTimeoutMs = 2000;
// The single byte the owner writes back once the handler took the message; sendIn succeeds only
// when it reads exactly this byte.
constexpr unsigned char acknowledgement = 'K';

// Accepts the -1 used here for an absent descriptor, so cleanup paths can close every descriptor
// without checking first.
void closeFd (int fd)
{
    if (fd >= 0)
        ::close (fd);
}

// Builds the common stem of the lock and socket names: a fixed prefix, at most 40 characters of
// the id, '-', then the first 12 hex digits of the id's SHA-256. For example "My App" keeps
// "My_App" between the prefix and the hash.
juce::String safeIdOf (const juce::String& applicationId)
{
    juce::String safe;

    for (auto p = applicationId.getCharPointer(); ! p.isEmpty() && safe.length() < 40; ++p)
    {
        const auto c = *p;
        // ASCII letters, digits, '-' and '.' are kept and everything else becomes '_'; the < 0x80
        // test drops non-ASCII letters, which isLetterOrDigit alone would keep.
        safe << juce::String::charToString (
            (juce::CharacterFunctions::isLetterOrDigit (c) && c < 0x80) || c == '-' || c == '.' ? c : '_');
    }

    // The hash keeps ids apart that reduce to the same safe characters.
    return "ombrix-hub-" + safe + "-" +
           sha256Hex (applicationId.toRawUTF8(), applicationId.getNumBytesAsUTF8()).substring (0, 12);
}

/** A Unix socket address for a socket file, however long its path: a path past the 108 bytes of sun_path
    is named through the short alias /proc/self/fd/<folder descriptor>/<name>, valid while this is alive. */
class SocketAddress final
{
public:
    // Leaves valid false when the folder cannot be opened or the path is too long even through the
    // alias; callers test isValid before bind or connect.
    explicit SocketAddress (const juce::File& socketFile)
    {
        std::memset (&address, 0, sizeof (address));
        address.sun_family = AF_UNIX;
        auto path = socketFile.getFullPathName();

        // The +1 leaves room for a terminator, so a path of exactly 108 bytes already takes the
        // alias route.
        if (path.getNumBytesAsUTF8() + 1 > sizeof (address.sun_path))
        {
            // O_PATH opens the folder only as a handle to name it. The descriptor stays open until
            // the destructor so the /proc/self/fd link keeps resolving.
            folderFd = ::open (socketFile.getParentDirectory().getFullPathName().toRawUTF8(),
                               O_PATH | O_DIRECTORY | O_CLOEXEC);

            if (folderFd < 0)
                return;

            path = "/proc/self/fd/" + juce::String (folderFd) + "/" + socketFile.getFileName();

            // The alias is still too long when the file name itself is long; valid stays false and
            // the destructor releases the folder descriptor.
            if (path.getNumBytesAsUTF8() + 1 > sizeof (address.sun_path))
                return;
        }

        // The memset left the rest of sun_path zero, so copying the bytes without their terminator
        // still gives a terminated path.
        std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
        valid = true;
    }

    ~SocketAddress() { closeFd (folderFd); }

    bool isValid() const noexcept { return valid; }
    const sockaddr* get() const noexcept { return reinterpret_cast<const sockaddr*> (&address); }
    // The full structure size is passed; the zero bytes after the path end the name.
    socklen_t size() const noexcept { return sizeof (address); }

private:
    sockaddr_un address{};
    int folderFd = -1;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE (SocketAddress)
};

// A failed query or a short answer counts as another user, so only a peer whose uid equals this
// process's real uid is served or sent to.
bool peerIsSameUser (int fd)
{
    ucred credentials{};
    socklen_t length = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           length == sizeof (credentials) && credentials.uid == ::getuid();
}

// Splits milliseconds into seconds and microseconds: 2000 gives 2 s and 0 µs, 1500 gives 1 s and
// 500000 µs.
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
    // lstat does not follow a final symlink, so a link to a folder fails S_ISDIR; the mode must
    // grant nothing to group or others, so 0700 passes and 0750 fails.
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

//==============================================================================
juce::File LinuxSingleInstance::runtimeFolder()
{
    // The variable is used only when it is absolute and private; an empty or relative value falls
    // through to the fallback.
    const auto runtimeDir = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});

    if (juce::File::isAbsolutePath (runtimeDir) && isPrivateFolder (juce::File (runtimeDir)))
        return juce::File (runtimeDir);

    const auto fallback = fallbackRuntimeFolder();
    // An invalid File means that neither folder is usable, and claimIn and sendIn then refuse it.
    return fallback != juce::File() && posix::ensurePrivateFolder (fallback) ? fallback : juce::File();
}

juce::File LinuxSingleInstance::fallbackRuntimeFolder()
{
    // Without a runtime folder (ssh, su) the user's own cache folder serves: a fixed name in the shared
    // /tmp could be created first by another user.
    auto cache = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

    // A relative or unset XDG_CACHE_HOME gives way to $HOME/.cache; without an absolute HOME the
    // empty File tells runtimeFolder there is no fallback.
    if (! juce::File::isAbsolutePath (cache))
    {
        const auto home = juce::SystemStats::getEnvironmentVariable ("HOME", {});

        if (! juce::File::isAbsolutePath (home))
            return {};

        cache = juce::File (home).getChildFile (".cache").getFullPathName();
    }

    return juce::File (cache).getChildFile ("ombrix-hub-runtime");
}

// Both names share the stem from safeIdOf, so an owner and a sender that use the same folder and
// id reach the same files.
juce::File LinuxSingleInstance::socketFileFor (const juce::File& folder, const juce::String& applicationId)
{
    return folder.getChildFile (safeIdOf (applicationId) + ".sock");
}

juce::File LinuxSingleInstance::lockFileFor (const juce::File& folder, const juce::String& applicationId)
{
    return folder.getChildFile (safeIdOf (applicationId) + ".lock");
}

// Has three results: claimed with a running instance, heldByAnother when another process holds the
// lock, or a Claim that carries a problem text. Each failure path closes the descriptors it
// opened.
SingleInstance::Claim LinuxSingleInstance::claimIn (const juce::File& folder,
                                                    const juce::String& applicationId, MessageHandler handler)
{
    const auto unavailable = [] (const juce::String& problem)
    {
        Claim claim;
        claim.problem = problem;
        return claim;
    };
    // Reads errno when it is called, so each caller builds the text before closing descriptors.
    const auto withErrno = [] (const char* what)
    { return juce::String (what) + ": " + juce::String (std::strerror (errno)); };

    // Checked here as well because claimIn accepts any folder it is given, not only the one from
    // runtimeFolder.
    if (folder == juce::File() || ! isPrivateFolder (folder))
        return unavailable ("no private runtime folder (" + folder.getFullPathName() + ")");

    // O_NOFOLLOW refuses a symlink at the lock name. The file is created once and reused, since
    // the flock, not the file's existence, marks the owner.
    const int lockFd = ::open (lockFileFor (folder, applicationId).getFullPathName().toRawUTF8(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (lockFd < 0)
        return unavailable (withErrno ("cannot open the lock file"));

    struct stat lockInfo
    {
    };

    // fstat on the open descriptor checks the very file that will be locked, whatever the name
    // points to afterwards.
    if (::fstat (lockFd, &lockInfo) != 0 || ! S_ISREG (lockInfo.st_mode) || lockInfo.st_uid != ::getuid())
    {
        closeFd (lockFd);
        return unavailable ("the lock file is not the user's own regular file");
    }

    // LOCK_NB returns at once. The lock is held for as long as lockFd stays open.
    if (::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        // EWOULDBLOCK means another descriptor holds the lock; any other errno is reported as a
        // failure.
        const auto held = errno == EWOULDBLOCK;
        auto problem = withErrno ("cannot lock");
        closeFd (lockFd);

        if (! held)
            return unavailable (problem);

        Claim claim;
        claim.outcome = ClaimOutcome::heldByAnother;
        return claim;
    }

    const auto socketFile = socketFileFor (folder, applicationId);

    // Holding the lock makes this process the owner of the socket's name: anything there is stale.
    ::unlink (socketFile.getFullPathName().toRawUTF8());

    const SocketAddress address (socketFile);
    const int listenFd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The eventfd exists so the destructor can wake the listener's poll.
    const int wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The order matters: bind runs only with a valid address and both descriptors, and chmod
    // narrows the socket file to 0600 before listen accepts any connection.
    const bool listening = address.isValid() && listenFd >= 0 && wakeFd >= 0 &&
                           ::bind (listenFd, address.get(), address.size()) == 0 &&
                           ::chmod (socketFile.getFullPathName().toRawUTF8(), 0600) == 0 &&
                           ::listen (listenFd, listenBacklog) == 0;

    if (! listening)
    {
        // Tells an address that could not be built apart from a system call that failed; errno is
        // read before the unlink and the closes.
        auto problem = address.isValid() ? withErrno ("cannot listen on the instance socket")
                                         : juce::String ("no usable address for the instance socket");
        ::unlink (socketFile.getFullPathName().toRawUTF8());
        closeFd (listenFd);
        closeFd (wakeFd);
        closeFd (lockFd);
        return unavailable (problem);
    }

    Claim claim;
    claim.outcome = ClaimOutcome::claimed;
    // The constructor is private, so the instance is made with new rather than make_unique; from
    // here the instance owns all three descriptors.
    claim.instance.reset (
        new LinuxSingleInstance (lockFd, listenFd, wakeFd, socketFile, std::move (handler)));
    return claim;
}

// Returns true only when the running owner took the line. A missing or non-private folder, a
// message over maxMessageBytes, a peer of another uid, a failed write or a missing acknowledgement
// all give false, and the socket is closed in every case.
bool LinuxSingleInstance::sendIn (const juce::File& folder, const juce::String& applicationId,
                                  const juce::String& commandLine, int timeoutMs)
{
    const auto size = commandLine.getNumBytesAsUTF8();

    if (folder == juce::File() || ! isPrivateFolder (folder) || size > maxMessageBytes)
        return false;

    const SocketAddress address (socketFileFor (folder, applicationId));
    // No socket is made for an invalid address; fd -1 then leads to the same false.
    const int fd = address.isValid() ? ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;

    if (fd < 0)
        return false;

    // On Linux the send timeout also bounds connect() on a Unix socket whose backlog is full.
    setTimeouts (fd, juce::jmax (1, timeoutMs));

    // The length is big-endian: 300 bytes gives 00 00 01 2C. size is at most 65536 here, so the
    // top byte is always zero.
    unsigned char header[4]{static_cast<unsigned char> (size >> 24), static_cast<unsigned char> (size >> 16),
                            static_cast<unsigned char> (size >> 8), static_cast<unsigned char> (size)};
    unsigned char answer = 0;

    // The peer check after connect makes sure the listener belongs to this user before any of the
    // command line is written. An owner that declines sends no byte, so ok stays false.
    const bool ok = ::connect (fd, address.get(), address.size()) == 0 && peerIsSameUser (fd) &&
                    posix::writeFully (fd, header, sizeof (header)) &&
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
    // The thread starts in the body, after every member it reads has been initialised.
    listener = std::thread ([this] { listen(); });
}

// Setting stopping and writing to the eventfd wakes a poll that has no time limit. join then waits
// for any serve in progress, including its handler call, before the descriptors are closed.
LinuxSingleInstance::~LinuxSingleInstance()
{
    stopping = true;
    const juce::uint64 one = 1;
    // stopping is already set, so a listener between two polls stops on the loop test even before
    // it sees the eventfd.
    [[maybe_unused]] const auto written = ::write (wakeFd, &one, sizeof (one));

    if (listener.joinable())
        listener.join();

    closeFd (listenFd);
    closeFd (wakeFd);
    // The name goes before the lock: once the lock is free, the next claimer's socket must not be removed.
    ::unlink (socketFile.getFullPathName().toRawUTF8());
    closeFd (lockFd);
}

// Serves one connection at a time on this thread. It exits when the eventfd becomes readable, when
// stopping is set, or when poll fails with anything but EINTR.
void LinuxSingleInstance::listen()
{
    juce::Thread::setCurrentThreadName ("Ombrix instance");

    while (! stopping)
    {
        pollfd watched[2]{{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};

        // -1 waits without a time limit; only a connection, the eventfd or a signal ends the wait.
        if (::poll (watched, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;

            break;
        }

        // The wake is tested before a pending connection, so shutdown wins when both are ready.
        if (stopping || (watched[1].revents & POLLIN) != 0)
            break;

        if ((watched[0].revents & POLLIN) == 0)
            continue;

        // A failed accept is skipped and the loop polls again.
        const int connection = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);

        if (connection < 0)
            continue;

        // The connection is closed here whatever serve did, so serve itself never closes it.
        serve (connection);
        closeFd (connection);
    }
}

// Reads one framed message and returns without a reply on any problem: another uid, a short header
// or body, a length over maxMessageBytes, invalid UTF-8 or a zero byte. Only then is the handler
// called, on this listener thread.
void LinuxSingleInstance::serve (int connection)
{
    if (! peerIsSameUser (connection))
        return;

    setTimeouts (connection, serverReadTimeoutMs);

    unsigned char header[4]{};

    if (posix::readFully (connection, header, sizeof (header)) != static_cast<long> (sizeof (header)))
        return;

    // Rebuilds the big-endian length: 00 00 01 2C gives 300.
    const auto size = (static_cast<size_t> (header[0]) << 24) | (static_cast<size_t> (header[1]) << 16) |
                      (static_cast<size_t> (header[2]) << 8) | static_cast<size_t> (header[3]);

    // Tested before the allocation, so a header that claims up to 4 GiB cannot force a large
    // buffer.
    if (size > maxMessageBytes)
        return;

    // The extra zeroed byte terminates the text.
    juce::HeapBlock<char> body (size + 1, true);

    // The zero-byte test rejects text that a C string would cut short.
    if (posix::readFully (connection, body.get(), size) != static_cast<long> (size) ||
        ! juce::CharPointer_UTF8::isValidString (body.get(), static_cast<int> (size)) ||
        std::memchr (body.get(), 0, size) != nullptr)
        return;

    // The sender hears back only once the line was taken: a hub that is ending lets it go unanswered, and
    // the sender then tries to become the running hub itself.
    const bool taken =
        handler != nullptr && handler (juce::String (juce::CharPointer_UTF8 (body.get()), size));

    if (taken)
        posix::writeFully (connection, &acknowledgement, 1);
}

//==============================================================================
SingleInstance::Claim SingleInstance::claim (const juce::String& applicationId, MessageHandler handler)
{
    // Both entry points resolve the folder again on every call, so a claim and a later send meet
    // in the same folder as long as the environment is unchanged.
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
