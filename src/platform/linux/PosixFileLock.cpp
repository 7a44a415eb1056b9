#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform
{
struct FileLock::Held
{
    int fd = -1;
    std::string path;
};

FileLock::FileLock (std::unique_ptr<Held> h)
    : held (std::move (h))
{
}

FileLock::~FileLock()
{
    // Removed while still locked: whoever waits on this file finds, once it gets the lock, that the name
    // no longer leads to it, and starts over on a new file.
    ::unlink (held->path.c_str());
    ::close (held->fd);
}

FileLock::Outcome FileLock::tryAcquire (const juce::File& lockFile, std::unique_ptr<FileLock>& lock)
{
    lock.reset();
    const auto path = lockFile.getFullPathName().toStdString();

    // A few rounds at most: each one that loses only means the holder let go in between.
    for (int round = 0; round < 8; ++round)
    {
        const auto fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd < 0)
            return Outcome::failed;

        int result = 0;

        do
            result = ::flock (fd, LOCK_EX | LOCK_NB);
        while (result != 0 && errno == EINTR);

        if (result != 0)
        {
            const auto busy = errno == EWOULDBLOCK;
            ::close (fd);
            return busy ? Outcome::heldElsewhere : Outcome::failed;
        }

        struct stat opened
        {
        };
        struct stat named
        {
        };

        if (::fstat (fd, &opened) == 0 && ::lstat (path.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        {
            auto held = std::make_unique<Held>();
            held->fd = fd;
            held->path = path;
            lock.reset (new FileLock (std::move (held)));
            return Outcome::acquired;
        }

        ::close (fd);
    }

    return Outcome::heldElsewhere;
}
} // namespace hub::platform
