/*
 * Creates and checks owner-only folders and files, and wraps read and write in loops that retry
 * after signals and short transfers. The folder check works through lstat, then through a
 * descriptor of the folder, so it never follows a symbolic link.
 */
#include "platform/linux/PosixFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform::posix
{
bool ensurePrivateFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty() || path == "/")
        return false;

    struct stat info
    {
    };

    // lstat reports a link as a link, so the S_ISDIR check below rejects it instead of following
    // it.
    if (::lstat (path.toRawUTF8(), &info) != 0)
    {
        if (errno != ENOENT)
            return false;

        // Recursion climbs toward the root; parent == folder stops it at the top.
        const auto parent = folder.getParentDirectory();

        if (! parent.isDirectory())
        {
            // Folders above the private one hold only folder names; creating them 0700 is the safe choice.
            if (parent == folder || ! ensurePrivateFolder (parent))
                return false;
        }

        // EEXIST is accepted because another process may create the folder after the lstat; the
        // next lstat checks whatever is there.
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        if (::lstat (path.toRawUTF8(), &info) != 0)
            return false;
    }

    if (! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
        return false;

    // Only the 0777 bits count here, so setgid or sticky bits do not trigger a chmod;
    // isPrivateRegularFile masks 07777 instead.
    if ((info.st_mode & 0777) == 0700)
        return true;

    // Narrow through a descriptor of the folder itself, so a swapped-in link cannot redirect the chmod.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat opened
    {
    };
    // Checked again on the opened folder, since the path may have changed between lstat and open.
    const bool ok = ::fstat (fd, &opened) == 0 && S_ISDIR (opened.st_mode) && opened.st_uid == ::getuid() &&
                    ::fchmod (fd, 0700) == 0;
    ::close (fd);
    return ok;
}

bool isPrivateRegularFile (const juce::File& file)
{
    struct stat info
    {
    };

    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 07777) == 0600;
}

bool writeFully (int fd, const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        const auto written = ::write (fd, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;

        bytes += written;
        size -= static_cast<size_t> (written);
    }

    return true;
}

long readFully (int fd, void* data, size_t size)
{
    auto* bytes = static_cast<char*> (data);
    size_t done = 0;

    while (done < size)
    {
        const auto got = ::read (fd, bytes + done, size - done);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return -1;

        // End of file gives the shorter count: asking 100 bytes of a 40-byte file returns 40.
        if (got == 0)
            break;

        done += static_cast<size_t> (got);
    }

    return static_cast<long> (done);
}
} // namespace hub::platform::posix
