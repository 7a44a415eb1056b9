/*
 * Checks LinuxSingleInstance, which lets one process claim an id by listening on a Unix socket in
 * a private runtime folder. Later processes can send it a text message that the claim's handler
 * accepts or refuses. Tests cover one claim per id, delivery of awkward text, stale sockets left
 * by a crash and malformed or oversized messages. They also cover folders others can enter or that
 * are symlinks, paths longer than a socket address holds, refusal by the handler and how the
 * runtime folder is chosen.
 */
#include "platform/linux/LinuxSingleInstance.h"
#include "platform/Crypto.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace hub::platform;

namespace
{
/** Collects the messages a claim receives on its listener thread. */
struct Inbox
{
    std::mutex lock;
    juce::StringArray messages;
    juce::WaitableEvent arrived;

    // The returned handler captures this, so the Inbox must outlive any claim using it; in these
    // tests each claim is released before its Inbox. Only the append is locked, the event is
    // signalled after, and returning true acknowledges the message.
    SingleInstance::MessageHandler handler()
    {
        return [this] (const juce::String& text)
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                messages.add (text);
            }
            arrived.signal();
            return true;
        };
    }

    juce::StringArray snapshot()
    {
        // Returns a copy taken under the lock, so callers can read it while the listener keeps
        // adding.
        const std::lock_guard<std::mutex> guard (lock);
        return messages;
    }
};

int connectTo (const juce::File& socketFile)
{
    const int fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and at most size minus one bytes are copied, so sun_path stays
    // null-terminated; a longer path is cut short.
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);

    // Returns -1 when nobody accepts on that path.
    if (::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

bool isClaimed (const SingleInstance::Claim& claim)
{
    // A claim counts only when the outcome says so and an instance was handed back.
    return claim.outcome == SingleInstance::ClaimOutcome::claimed && claim.instance != nullptr;
}

struct SingleInstanceTest : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    juce::File folder = temp.path().getChildFile ("run");
    juce::String id = "Ombrix Hub";
    Inbox inbox;

    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        // Each test starts from a 0700 folder, since claimIn refuses folders others can enter.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0700), 0);
    }
};
} // namespace

TEST_F (SingleInstanceTest, OneClaimAtATimeAndMessagesArrive)
{
    auto first = LinuxSingleInstance::claimIn (folder, id, inbox.handler()).instance;
    ASSERT_NE (first, nullptr);

    // A second claim of the same id is refused while the first lives; a different id claims
    // independently in the same folder.
    EXPECT_EQ (LinuxSingleInstance::claimIn (folder, id, nullptr).outcome,
               SingleInstance::ClaimOutcome::heldByAnother);
    EXPECT_TRUE (isClaimed (LinuxSingleInstance::claimIn (folder, "Another App", nullptr)));

    struct stat info
    {
    };
    const auto socketFile = LinuxSingleInstance::socketFileFor (folder, id);
    // lstat examines the path itself, so a symlink would not pass as a socket; the socket must be
    // readable and writable by its owner only.
    ASSERT_EQ (::lstat (socketFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISSOCK (info.st_mode));
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Spaces, quotes, shell syntax and non-ASCII text must arrive unchanged.
    const juce::String link = juce::CharPointer_UTF8 ("ombrixhub://auth?code=a b&state=\xc3\xa9\"$(x)");
    ASSERT_TRUE (LinuxSingleInstance::sendIn (folder, id, link));
    ASSERT_TRUE (LinuxSingleInstance::sendIn (folder, id, ""));
    ASSERT_TRUE (inbox.arrived.wait (2000));

    // The event fires on the first message; the loop then polls up to 100 times, 10 ms apart, for
    // the second.
    for (int i = 0; i < 100 && inbox.snapshot().size() < 2; ++i)
        juce::Thread::sleep (10);

    // Both arrive in send order, the empty one as an empty string.
    EXPECT_EQ (inbox.snapshot(), (juce::StringArray{link, juce::String()}));

    first.reset();
    // Releasing the claim removes its socket file, so a send with a 200 ms timeout finds no
    // listener.
    EXPECT_FALSE (socketFile.exists());
    EXPECT_FALSE (LinuxSingleInstance::sendIn (folder, id, "nobody listens", 200));

    auto second = LinuxSingleInstance::claimIn (folder, id, inbox.handler()).instance;
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (LinuxSingleInstance::sendIn (folder, id, "again"));
}

TEST_F (SingleInstanceTest, AStaleSocketFromACrashedProcessIsReplaced)
{
    // A socket bound and abandoned without unlinking, as after a crash.
    const auto socketFile = LinuxSingleInstance::socketFileFor (folder, id);
    const int abandoned = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketFile.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    // Binding creates the socket file; closing without unlinking leaves the file with no listener
    // behind it.
    ASSERT_EQ (::bind (abandoned, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ::close (abandoned);
    ASSERT_TRUE (socketFile.exists());

    // Connecting to the leftover fails, so sending reports failure instead of waiting.
    EXPECT_FALSE (LinuxSingleInstance::sendIn (folder, id, "hello", 200));

    // Claiming replaces the leftover socket instead of treating it as held.
    auto claim = LinuxSingleInstance::claimIn (folder, id, inbox.handler()).instance;
    ASSERT_NE (claim, nullptr);
    ASSERT_TRUE (LinuxSingleInstance::sendIn (folder, id, "hello"));
    ASSERT_TRUE (inbox.arrived.wait (2000));
    EXPECT_EQ (inbox.snapshot(), juce::StringArray ("hello"));
}

TEST_F (SingleInstanceTest, OversizedTruncatedAndSilentMessagesAreDropped)
{
    auto claim = LinuxSingleInstance::claimIn (folder, id, inbox.handler()).instance;
    ASSERT_NE (claim, nullptr);
    const auto socketFile = LinuxSingleInstance::socketFileFor (folder, id);

    // The sender itself refuses one character over 64 KiB, while exactly 64 KiB is delivered; with
    // plain 'x' each character is one byte.
    EXPECT_FALSE (
        LinuxSingleInstance::sendIn (folder, id, juce::String::repeatedString ("x", 64 * 1024 + 1)));
    EXPECT_TRUE (LinuxSingleInstance::sendIn (folder, id, juce::String::repeatedString ("x", 64 * 1024)));
    ASSERT_TRUE (inbox.arrived.wait (2000));
    // Reset so the final wait needs a new message, not the 64 KiB one.
    inbox.arrived.reset();

    // A length past the limit.
    {
        const int fd = connectTo (socketFile);
        ASSERT_GE (fd, 0);
        // These raw writes bypass sendIn and talk to the socket directly; a header announcing a
        // length beyond the limit is dropped without an answer.
        const unsigned char header[]{0x00, 0x10, 0x00, 0x00};
        ASSERT_EQ (::write (fd, header, 4), 4);
        char answer = 0;
        EXPECT_EQ (::read (fd, &answer, 1), 0); // closed without an answer
        ::close (fd);
    }

    // A body shorter than its length, then the sender goes away.
    {
        const int fd = connectTo (socketFile);
        ASSERT_GE (fd, 0);
        const unsigned char message[]{0x00, 0x00, 0x00, 0x09, 'p', 'a', 'r'};
        // The connection closes before the announced body is complete, and nothing may reach the
        // handler.
        ASSERT_EQ (::write (fd, message, sizeof (message)), static_cast<ssize_t> (sizeof (message)));
        ::close (fd);
    }

    // Not UTF-8.
    {
        const int fd = connectTo (socketFile);
        ASSERT_GE (fd, 0);
        const unsigned char message[]{0x00, 0x00, 0x00, 0x02, 0xff, 0xfe};
        ASSERT_EQ (::write (fd, message, sizeof (message)), static_cast<ssize_t> (sizeof (message)));
        char answer = 0;
        // A body that is not UTF-8 is also closed without an answer.
        EXPECT_EQ (::read (fd, &answer, 1), 0);
        ::close (fd);
    }

    // A client that connects and says nothing holds the listener only until the read timeout.
    const int silent = connectTo (socketFile);
    ASSERT_GE (silent, 0);
    // The 5000 ms timeout gives the listener time to give up on the silent client first.
    EXPECT_TRUE (LinuxSingleInstance::sendIn (folder, id, "after the silent one", 5000));
    ::close (silent);

    ASSERT_TRUE (inbox.arrived.wait (2000));
    const auto messages = inbox.snapshot();
    // Only the 64 KiB message and this one arrive; every malformed message was dropped.
    ASSERT_EQ (messages.size(), 2);
    EXPECT_EQ (messages[1], "after the silent one");
}

TEST_F (SingleInstanceTest, FoldersOthersCanEnterAreRefused)
{
    // Such a folder is no claim held by anyone: the hub must start (without single instance), not leave.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    // Mode 0755 lets others enter the folder, so the claim is unavailable with a reason in
    // problem, and sending there fails too.
    const auto open = LinuxSingleInstance::claimIn (folder, id, nullptr);
    EXPECT_EQ (open.outcome, SingleInstance::ClaimOutcome::unavailable);
    EXPECT_TRUE (open.problem.contains ("no private runtime folder"));
    EXPECT_FALSE (LinuxSingleInstance::sendIn (folder, id, "x", 100));

    const auto link = temp.path().getChildFile ("link");
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0700), 0);
    // A symlink to the folder, which is back at 0700, is refused as well, so the given path itself
    // must be the private folder.
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (LinuxSingleInstance::claimIn (link, id, nullptr).outcome,
               SingleInstance::ClaimOutcome::unavailable);
}

TEST (SingleInstance, TheUsersRuntimeFolderWorksEndToEnd)
{
    // The folder chosen for the real user must exist, be a directory owned by the user and grant
    // nothing to group or others.
    const auto folder = LinuxSingleInstance::runtimeFolder();
    ASSERT_NE (folder, juce::File());

    struct stat info
    {
    };
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, ::getuid());
    EXPECT_EQ (info.st_mode & 077, 0u);

    // A unique id so that parallel test runs and a running hub are not disturbed.
    const auto id = "hub-test-" + juce::String::toHexString (randomBytes (8)->getData(), 8, 0);
    // The id above is 8 random bytes written as 16 hex characters.
    Inbox inbox;
    // Goes through the SingleInstance calls, not the folder-taking ones, so the chosen runtime
    // folder is exercised end to end.
    auto claim = SingleInstance::claim (id, inbox.handler()).instance;
    ASSERT_NE (claim, nullptr);
    EXPECT_EQ (SingleInstance::claim (id, nullptr).outcome, SingleInstance::ClaimOutcome::heldByAnother);
    ASSERT_TRUE (SingleInstance::sendToRunningInstance (id, "ombrixhub://auth?code=1"));
    ASSERT_TRUE (inbox.arrived.wait (2000));
    EXPECT_EQ (inbox.snapshot(), juce::StringArray ("ombrixhub://auth?code=1"));

    claim.reset();
    EXPECT_FALSE (LinuxSingleInstance::socketFileFor (folder, id).exists());
    // The test removes the lock file for its random id itself, so nothing from this run stays in
    // the user's folder.
    LinuxSingleInstance::lockFileFor (folder, id).deleteFile();
}

TEST_F (SingleInstanceTest, ARuntimeFolderPastTheSocketAddressLimitStillWorks)
{
    // sun_path holds 108 bytes: the demo's runtime folder under a long checkout path went past it, and the
    // hub then took itself for a second instance and quit.
    auto deep = folder;

    // Appends levels until the path is at least 160 characters, past the 108 bytes of sun_path.
    while (deep.getFullPathName().length() < 160)
        deep = deep.getChildFile ("a-rather-long-folder-name");

    ASSERT_TRUE (deep.createDirectory());

    // Every level from the deepest up to folder itself is made 0700; the loop stops at folder's
    // parent.
    for (auto f = deep; f != folder.getParentDirectory(); f = f.getParentDirectory())
        ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0700), 0);

    auto claim = LinuxSingleInstance::claimIn (deep, id, inbox.handler());
    ASSERT_TRUE (isClaimed (claim)) << claim.problem;
    EXPECT_EQ (LinuxSingleInstance::claimIn (deep, id, nullptr).outcome,
               SingleInstance::ClaimOutcome::heldByAnother);

    const auto socketFile = LinuxSingleInstance::socketFileFor (deep, id);
    // The socket file's full path really is longer than sun_path, yet claiming, the duplicate
    // check and sending all work.
    EXPECT_GT (socketFile.getFullPathName().getNumBytesAsUTF8(), 108u);
    EXPECT_TRUE (socketFile.exists());

    ASSERT_TRUE (LinuxSingleInstance::sendIn (deep, id, "through the short name"));
    ASSERT_TRUE (inbox.arrived.wait (2000));
    EXPECT_EQ (inbox.snapshot(), juce::StringArray ("through the short name"));

    claim.instance.reset();
    // Releasing the instance still removes the socket file at its long path.
    EXPECT_FALSE (socketFile.exists());
}

TEST_F (SingleInstanceTest, ALineTheRunningHubRefusesIsNotAcknowledged)
{
    // Counts handler calls; the handler refuses every line.
    std::atomic<int> offered{0};
    auto claim = LinuxSingleInstance::claimIn (folder, id,
                                               [&offered] (const juce::String&)
                                               {
                                                   ++offered;
                                                   return false;
                                               });
    ASSERT_TRUE (isClaimed (claim));

    // A refused line is not acknowledged, so sendIn reports failure within its 2000 ms timeout.
    EXPECT_FALSE (LinuxSingleInstance::sendIn (folder, id, "while it ends", 2000));
    // The handler saw the line exactly once, so the sender did not retry.
    EXPECT_EQ (offered.load(), 1);
}

TEST (SingleInstance, WithoutARuntimeFolderTheUsersOwnCacheFolderServes)
{
    hub::test::TemporaryFolder temp;
    // With XDG_RUNTIME_DIR unset and XDG_CACHE_HOME set, the folder is a fixed subfolder of the
    // cache folder, created with mode 0700.
    const hub::test::ScopedEnvironmentVariable noRuntime ("XDG_RUNTIME_DIR", std::nullopt);

    {
        const hub::test::ScopedEnvironmentVariable cache (
            "XDG_CACHE_HOME", temp.path().getChildFile ("cache").getFullPathName().toStdString());
        const auto folder = LinuxSingleInstance::runtimeFolder();
        EXPECT_EQ (folder, temp.path().getChildFile ("cache/ombrix-hub-runtime"));

        struct stat info
        {
        };
        ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0700u);
    }

    // With neither variable set, the fallback is the same subfolder under .cache in HOME.
    const hub::test::ScopedEnvironmentVariable noCache ("XDG_CACHE_HOME", std::nullopt);
    const hub::test::ScopedEnvironmentVariable home (
        "HOME", temp.path().getChildFile ("home").getFullPathName().toStdString());
    EXPECT_EQ (LinuxSingleInstance::fallbackRuntimeFolder(),
               temp.path().getChildFile ("home/.cache/ombrix-hub-runtime"));
    // The runtime folder must not be a name under /tmp with the fixed prefix.
    EXPECT_FALSE (LinuxSingleInstance::runtimeFolder().getFullPathName().startsWith ("/tmp/ombrix-hub-"));
}
