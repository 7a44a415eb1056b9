#include "platform/SequentialFileWriter.h"
#include "platform/linux/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace hub::platform
{
SequentialFileWriter::SequentialFileWriter (const juce::File& file, juce::int64 offset)
{
    const auto flags = O_WRONLY | O_CREAT | O_CLOEXEC | (offset == 0 ? O_TRUNC : 0);
    fd = ::open (file.getFullPathName().toRawUTF8(), flags, 0644);

    if (fd >= 0 && ::lseek (fd, (off_t) offset, SEEK_SET) != (off_t) offset)
    {
        ::close (fd);
        fd = -1;
    }
}

SequentialFileWriter::~SequentialFileWriter()
{
    if (fd >= 0)
        ::close (fd);
}

bool SequentialFileWriter::write (const void* data, size_t size)
{
    return fd >= 0 && posix::writeFully (fd, data, size);
}

bool SequentialFileWriter::finish()
{
    if (fd < 0)
        return false;

    // The data reaches the disk before the caller renames the file into place: after a power cut a final
    // file of the right size must never hold anything but what was checked. close() is where some file
    // systems (network, quota) report a write that did not make it.
    const auto synced = ::fdatasync (fd) == 0 || errno == EINVAL;
    const auto closed = ::close (fd) == 0 && synced;
    fd = -1;
    return closed;
}
} // namespace hub::platform
