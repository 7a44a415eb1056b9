/*
 * Checks FileLock::tryAcquire across several cases. It allows one holder at a time, both within a
 * process and across processes, and removes the lock file when the holder is destroyed. It reports
 * failed when the folder is missing, and a lock file merely left behind does not count as held.
 */
#include "platform/FileLock.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
using Outcome = FileLock::Outcome;

TEST (LinuxFileLock, oneHolderAtATimeAndNothingLeftBehind)
{
    test::TemporaryFolder folder;
    const auto lockFile = folder.path().getChildFile ("setup.run.lock");
    std::unique_ptr<FileLock> first, second;

    ASSERT_EQ (FileLock::tryAcquire (lockFile, first), Outcome::acquired);
    EXPECT_TRUE (lockFile.existsAsFile());
    EXPECT_EQ (FileLock::tryAcquire (lockFile, second), Outcome::heldElsewhere);
    // A refused attempt leaves the output pointer null.
    EXPECT_EQ (second, nullptr);

    // Another process is refused too, and gets it once the holder lets go.
    const auto tryInChild = [&lockFile]
    {
        const auto child = ::fork();

        if (child == 0)
        {
            // The child leaves through _exit, so this lock is never destroyed and its hold ends
            // only with the process.
            std::unique_ptr<FileLock> lock;
            ::_exit ((int) FileLock::tryAcquire (lockFile, lock));
        }

        int status = 0;
        ::waitpid (child, &status, 0);
        // The child passes its Outcome as its exit code, so the enum values must fit in 0 to 255.
        return (Outcome) WEXITSTATUS (status);
    };

    EXPECT_EQ (tryInChild(), Outcome::heldElsewhere);
    first.reset();
    EXPECT_FALSE (lockFile.exists());
    EXPECT_EQ (tryInChild(), Outcome::acquired);

    // Acquired again in the parent after the child exited still owning its lock.
    ASSERT_EQ (FileLock::tryAcquire (lockFile, second), Outcome::acquired);
    EXPECT_EQ (FileLock::tryAcquire (folder.path().getChildFile ("no/such/folder/x.lock"), first),
               Outcome::failed);
}

TEST (LinuxFileLock, aLockFileLeftByADeadProgramDoesNotBlock)
{
    test::TemporaryFolder folder;
    const auto lockFile = folder.path().getChildFile ("pack.zip.lock");
    ASSERT_TRUE (lockFile.replaceWithText ("left over"));

    std::unique_ptr<FileLock> lock;
    EXPECT_EQ (FileLock::tryAcquire (lockFile, lock), Outcome::acquired);
}
} // namespace
} // namespace hub::platform
