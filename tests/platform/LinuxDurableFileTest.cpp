/*
 * Checks replaceFileDurably, which replaces a file's whole content so that readers see either the
 * old bytes or the new ones. The tests cover success and creation, owner-only modes for secret
 * files, and failures that leave the target and its folder unchanged. They also cover a write cut
 * short by a file-size limit, a writer killed at random moments, and a folder sync that fails
 * after the rename. Helpers compare content and permission bits, list entries left beside the
 * target, run code in a forked child and set the umask for one scope.
 */
#include "platform/DurableFile.h"
#include "support/LocalService.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hub::platform;

namespace
{
juce::String contentOf (const juce::File& file)
{
    return file.loadFileAsString();
}

int modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    // Masking with 07777 compares the permission, setuid, setgid and sticky bits but not the
    // file-type bits; a failed stat gives -1, which matches no expected mode.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? static_cast<int> (info.st_mode & 07777)
                                                                   : -1;
}

/** Every file in the folder except the target: temporary files that should not be there. */
juce::StringArray strayFiles (const juce::File& folder, const juce::File& target)
{
    juce::StringArray names;

    // Lists files and folders one level deep; passing a default File as target excludes nothing,
    // so every entry is counted.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != target)
            names.add (f.getFileName());

    return names;
}

/** Runs body in a child process and returns its exit code (-1 when it died by a signal). */
template <typename Body>
int inChildProcess (Body body)
{
    // The child runs body and leaves through _exit, so the copy of the test process skips static
    // destructors and atexit handlers; only the low eight bits of body's result reach the parent
    // through WEXITSTATUS.
    const pid_t child = ::fork();

    if (child == 0)
        ::_exit (body());

    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// Sets the process umask for one scope and, on destruction, restores the previous mask that umask
// returned; the umask is process-wide, so it affects every file created meanwhile.
struct ScopedUmask
{
    explicit ScopedUmask (mode_t mask)
        : previous (::umask (mask))
    {
    }
    ~ScopedUmask() { ::umask (previous); }
    mode_t previous;
};
} // namespace

TEST (DurableFile, ReplacesAndCreatesTargets)
{
    hub::test::TemporaryFolder temp;
    const auto target = temp.path().getChildFile ("prefs.json");

    EXPECT_TRUE (replaceFileDurably (target, juce::String ("first")));
    EXPECT_EQ (contentOf (target), "first");

    EXPECT_TRUE (
        replaceFileDurably (target, juce::String (juce::CharPointer_UTF8 ("second \xc2\xb7 caf\xc3\xa9"))));
    // 15 is a byte count: seven bytes of "second ", two \x escapes, four bytes of " caf" and two
    // more escapes, so the file holds exactly the given bytes.
    EXPECT_EQ (target.getSize(), 15);
    EXPECT_EQ (contentOf (target), juce::String (juce::CharPointer_UTF8 ("second \xc2\xb7 caf\xc3\xa9")));

    // A null pointer with length zero is accepted and yields an existing empty file, not a deleted
    // one.
    EXPECT_TRUE (replaceFileDurably (target, nullptr, 0));
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);

    // Checked after three replacements of the same target: none of them left a temporary file
    // beside it.
    EXPECT_TRUE (strayFiles (temp.path(), target).isEmpty());

    // A name near the file system's limit still gets a temporary name that fits.
    const auto longName = temp.path().getChildFile (juce::String::repeatedString ("n", 250));
    EXPECT_TRUE (replaceFileDurably (longName, juce::String ("long")));
    EXPECT_EQ (contentOf (longName), "long");
}

TEST (DurableFile, SecretFilesAreOwnerOnlyWhateverTheUmask)
{
    hub::test::TemporaryFolder temp;
    // With umask 0 nothing masks the mode a file is created with, so the 0600 and 0644 checked
    // below can only come from modes the function sets itself.
    const ScopedUmask openUmask (0);

    const auto secret = temp.path().getChildFile ("hub-session.dat");
    // The old file is made 0666 first, so a result of 0600 shows the replacement does not keep the
    // old file's mode.
    ASSERT_TRUE (secret.replaceWithText ("old, world readable"));
    ::chmod (secret.getFullPathName().toRawUTF8(), 0666);

    ASSERT_TRUE (replaceFileDurably (secret, juce::String ("token"), FileAccess::secret));
    EXPECT_EQ (modeOf (secret), 0600);

    const auto normal = temp.path().getChildFile ("hub-prefs.json");
    ASSERT_TRUE (replaceFileDurably (normal, juce::String ("{}"), FileAccess::normal));
    EXPECT_EQ (modeOf (normal), 0644);
}

TEST (DurableFile, FailuresReturnFalseAndLeaveTheTargetAlone)
{
    hub::test::TemporaryFolder temp;

    // The folder does not exist.
    EXPECT_FALSE (replaceFileDurably ((temp.path().getChildFile ("missing")).getChildFile ("file.txt"),
                                      juce::String ("x")));
    // The missing folder is not created as a side effect of the attempt.
    EXPECT_FALSE ((temp.path().getChildFile ("missing")).exists());

    // The folder is a file.
    const auto notAFolder = temp.path().getChildFile ("plain");
    ASSERT_TRUE (notAFolder.replaceWithText ("plain"));
    EXPECT_FALSE (replaceFileDurably (notAFolder.getChildFile ("file.txt"), juce::String ("x")));
    EXPECT_EQ (contentOf (notAFolder), "plain");

    // The target is a folder: the rename fails after the data was written.
    const auto folderTarget = temp.path().getChildFile ("folder");
    ASSERT_TRUE (folderTarget.createDirectory());
    ASSERT_TRUE (folderTarget.getChildFile ("keep").replaceWithText ("keep"));
    EXPECT_FALSE (replaceFileDurably (folderTarget, juce::String ("x")));
    // The folder and the file inside it survive the failed replace.
    EXPECT_TRUE (folderTarget.isDirectory());
    EXPECT_EQ (contentOf (folderTarget.getChildFile ("keep")), "keep");

    // A default File as target excludes nothing, so exactly the two entries made above, plain and
    // folder, may remain; a temporary file from any of the three failures would raise the count.
    EXPECT_EQ (strayFiles (temp.path(), {}).size(), 2)
        << strayFiles (temp.path(), {}).joinIntoString (", ").toStdString();
}

TEST (DurableFile, AWriteThatFailsMidwayLeavesTheOldContentAndNoTemporaryFile)
{
    hub::test::TemporaryFolder temp;
    const auto target = temp.path().getChildFile ("catalog-cache.json");
    ASSERT_TRUE (replaceFileDurably (target, juce::String ("old content")));

    // In a child limited to 4 KiB files, writing 1 MiB fails with EFBIG part way through.
    const auto code = inChildProcess (
        [&target]
        {
            ::signal (SIGXFSZ, SIG_IGN);
            // SIGXFSZ is ignored above so that passing the limit makes write fail with EFBIG
            // instead of killing the child; soft and hard limits are both 4096 bytes and bind only
            // the child.
            rlimit limit{4096, 4096};
            ::setrlimit (RLIMIT_FSIZE, &limit);
            // 1 << 20 is 1,048,576 bytes, 256 times the limit, so the write must fail well before
            // the end.
            const std::string big (1 << 20, 'n');
            // 1 means the replace wrongly succeeded and 0 that it failed; death by a signal would
            // show as -1.
            return replaceFileDurably (target, big.data(), big.size()) ? 1 : 0;
        });

    EXPECT_EQ (code, 0);
    // The parent still reads the content written before the fork.
    EXPECT_EQ (contentOf (target), "old content");
    EXPECT_TRUE (strayFiles (temp.path(), target).isEmpty())
        << strayFiles (temp.path(), target).joinIntoString (", ");
}

TEST (DurableFile, AReadOnlyFolderFailsWithoutChange)
{
    // Root ignores the folder's missing write bit, so the expected failure would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    hub::test::TemporaryFolder temp;
    const auto target = temp.path().getChildFile ("file.txt");
    ASSERT_TRUE (replaceFileDurably (target, juce::String ("old")));
    ::chmod (temp.path().getFullPathName().toRawUTF8(), 0500);

    // Mode 0500 leaves the folder readable and searchable but not writable, so no temporary file
    // can be created beside the target.
    EXPECT_FALSE (replaceFileDurably (target, juce::String ("new")));
    ::chmod (temp.path().getFullPathName().toRawUTF8(), 0700);
    // The folder was made writable again just above, before any check, so it can be cleaned up
    // however the checks end.
    EXPECT_EQ (contentOf (target), "old");
    EXPECT_TRUE (strayFiles (temp.path(), target).isEmpty());
}

TEST (DurableFile, KillingAWriterAtRandomMomentsLeavesOldOrNewContent)
{
    hub::test::TemporaryFolder temp;
    const auto target = temp.path().getChildFile ("state.bin");

    // Two large contents of different lengths and bytes: any mix or truncation is recognisable.
    const std::string first (3 * 1024 * 1024, 'A');
    // The first content is 3 MiB of 'A' and this one 2 MiB plus 123 bytes of 'B', so a truncated
    // or partly overwritten file matches neither.
    const std::string second (2 * 1024 * 1024 + 123, 'B');
    ASSERT_TRUE (replaceFileDurably (target, first.data(), first.size()));

    // Seeded from random_device, so each run kills the writer at different moments.
    std::mt19937 random (std::random_device{}());
    std::uniform_int_distribution<int> delayMicros (0, 40000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (4);
    int rounds = 0;

    // Stops after 25 rounds or 4 seconds, whichever comes first; at least 5 rounds must fit in
    // that time.
    while (rounds < 25 && std::chrono::steady_clock::now() < deadline)
    {
        const pid_t child = ::fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child alternates second and first forever and never returns into the test
            // framework; only SIGKILL ends it.
            for (int i = 0;; ++i)
            {
                const auto& content = (i % 2 == 0) ? second : first;
                replaceFileDurably (target, content.data(), content.size());
            }
        }

        ::usleep (static_cast<useconds_t> (delayMicros (random)));
        ::kill (child, SIGKILL);
        // The kill came after a random delay of 0 to 40000 microseconds; waitpid reaps the child,
        // so the file is read only once no writer is left.
        int status = 0;
        ::waitpid (child, &status, 0);
        ++rounds;

        juce::MemoryBlock now;
        ASSERT_TRUE (target.loadFileAsData (now));
        const std::string text (static_cast<const char*> (now.getData()), now.getSize());
        // Any other size or mix of bytes means a reader saw a partial replacement.
        ASSERT_TRUE (text == first || text == second)
            << "round " << rounds << ": " << text.size() << " bytes";
    }

    EXPECT_GE (rounds, 5);
}

TEST (DurableFile, AFailedFolderSyncAfterTheRenameStillReportsTheNewContent)
{
    hub::test::TemporaryFolder folder;
    const auto target = folder.path().getChildFile ("hub-prefs.json");
    ASSERT_TRUE (replaceFileDurably (target, juce::String ("old")));

    hub::test::CapturingLogger log;
    // Makes the next folder sync fail; the log line expected below carries the text of EIO as the
    // reported error.
    detail::failNextFolderSyncForTests();

    // The file was replaced: saying otherwise would have the caller act as if the old content were there.
    EXPECT_TRUE (replaceFileDurably (target, juce::String ("new")));
    EXPECT_EQ (target.loadFileAsString(), "new");
    // The message names the file by its name only and puts the error text after the colon.
    EXPECT_TRUE (log.contains ("[Files] hub-prefs.json replaced, but its folder could not be synced: " +
                               juce::String (std::strerror (EIO))));
}
