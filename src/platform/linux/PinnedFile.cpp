/*
 * Opens a regular file once and keeps its descriptor, so reads and identity checks refer to that
 * same file even if its path is later replaced. FileIdentity gathers the device, inode, size and
 * modification and change times. identityOfPath takes it from the path without following a final
 * symlink, and PinnedFile::identity takes it from the descriptor, so comparing the two shows
 * whether the path still names the pinned file unchanged.
 */
#include "platform/PinnedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
FileIdentity identityOf (const struct stat& info)
{
    FileIdentity identity;
    identity.device = (juce::uint64) info.st_dev;
    identity.inode = (juce::uint64) info.st_ino;
    identity.size = (juce::int64) info.st_size;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    identity.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    identity.changedNs = (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}
} // namespace

bool FileIdentity::operator== (const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileIdentity> identityOfPath (const juce::File& file)
{
    struct stat info
    {
    };

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    return identityOf (info);
}

PinnedFile::PinnedFile (const juce::File& file)
{
    // O_NOFOLLOW fails on a symlink at the path, leaving fd at -1 as any failed open does.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);

    struct stat info
    {
    };

    // A non-regular file is closed and fd is set to -1, so read returns -1 and identity returns
    // nullopt.
    if (fd >= 0 && (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode)))
    {
        ::close (fd);
        fd = -1;
    }
}

PinnedFile::~PinnedFile()
{
    if (fd >= 0)
        ::close (fd);
}

juce::int64 PinnedFile::read (void* destination, size_t size)
{
    if (fd < 0)
        return -1;

    for (;;)
    {
        const auto got = ::read (fd, destination, size);

        // Only an interrupted read is retried; 0 at end of file and -1 on other errors are
        // returned as they are.
        if (got >= 0 || errno != EINTR)
            return (juce::int64) got;
    }
}

std::optional<FileIdentity> PinnedFile::identity() const
{
    struct stat info
    {
    };

    if (fd < 0 || ::fstat (fd, &info) != 0)
        return std::nullopt;

    return identityOf (info);
}
} // namespace hub::platform
