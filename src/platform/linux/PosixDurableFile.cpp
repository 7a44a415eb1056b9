#include "platform/DurableFile.h"

#include "platform/Crypto.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
constexpr int maxNameAttempts = 8;
std::atomic<bool> failNextFolderSync{false};

int closeDescriptor (int fd)
{
    // close() must not be retried on EINTR on Linux: the descriptor is already gone.
    const auto result = ::close (fd);
    return (result == 0 || errno == EINTR) ? 0 : -1;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        if (written == 0)
            return false;

        data += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}

bool fsyncRetrying (int fd)
{
    for (;;)
    {
        if (::fsync (fd) == 0)
            return true;

        if (errno != EINTR)
            return false;
    }
}

juce::String temporaryNameFor (const juce::File& target)
{
    auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());

    if (auto bytes = randomBytes (8))
        suffix = juce::String::toHexString (bytes->getData(), static_cast<int> (bytes->getSize()), 0);

    // Cut long names so the temporary name stays within NAME_MAX (255 bytes) even in 4-byte UTF-8.
    return "." + target.getFileName().substring (0, 48) + ".tmp-" + suffix;
}
} // namespace

bool replaceFileDurably (const juce::File& target, const void* data, size_t size, FileAccess access)
{
    if (target.getFullPathName().isEmpty() || target.getFileName().isEmpty() || (data == nullptr && size > 0))
        return false;

    const auto folder = target.getParentDirectory();

    // Opened before anything changes, so that a folder we cannot sync never gets its file replaced.
    const int folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folderFd < 0)
        return false;

    const mode_t mode = access == FileAccess::secret ? 0600 : 0644;
    juce::File temporary;
    int fd = -1;

    for (int attempt = 0; attempt < maxNameAttempts && fd < 0; ++attempt)
    {
        temporary = folder.getChildFile (temporaryNameFor (target));
        fd = ::open (temporary.getFullPathName().toRawUTF8(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);

        if (fd < 0 && errno != EEXIST && errno != EINTR)
            break;
    }

    if (fd < 0)
    {
        closeDescriptor (folderFd);
        return false;
    }

    const auto temporaryPath = temporary.getFullPathName();

    bool ok = writeAll (fd, static_cast<const char*> (data), size);

    // Another process's umask cannot widen a secret file, but make its mode exact in any case.
    if (ok && access == FileAccess::secret)
        ok = ::fchmod (fd, 0600) == 0;

    ok = ok && fsyncRetrying (fd);
    ok = (closeDescriptor (fd) == 0) && ok;
    ok = ok && ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporaryPath.toRawUTF8());
        closeDescriptor (folderFd);
        return false;
    }

    // Makes the rename itself durable. Some file systems cannot sync a folder (EINVAL); the data is then
    // as durable as that file system allows. Any other failure is logged, but the file was replaced all the
    // same: reporting failure now would make a caller believe the old content is still there.
    const bool failSyncForTest = failNextFolderSync.exchange (false);
    const bool folderSynced = ! failSyncForTest && fsyncRetrying (folderFd);
    const int syncError = failSyncForTest ? EIO : errno;
    closeDescriptor (folderFd);

    if (! folderSynced && syncError != EINVAL)
        juce::Logger::writeToLog (
            "[Files] " + target.getFileName() +
            " replaced, but its folder could not be synced: " + juce::String (std::strerror (syncError)));

    return true;
}

void detail::failNextFolderSyncForTests()
{
    failNextFolderSync = true;
}

bool restrictFileToOwner (const juce::File& file)
{
    const int fd =
        ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

    if (fd < 0)
        return false;

    const bool narrowed = ::fchmod (fd, 0600) == 0;
    return (closeDescriptor (fd) == 0) && narrowed;
}

bool replaceFileDurably (const juce::File& target, const juce::String& text, FileAccess access)
{
    return replaceFileDurably (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), access);
}
} // namespace hub::platform
