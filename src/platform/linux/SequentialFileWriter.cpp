#include "platform/SequentialFileWriter.h"
#include "platform/linux/PosixFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
// How much written data may wait in the page cache before its write-back is started.
constexpr juce::int64 writeBackStep = 8 * 1024 * 1024;
} // namespace

SequentialFileWriter::SequentialFileWriter (const juce::File& file, juce::int64 offset)
    : position (offset)
    , writtenBackUpTo (offset)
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
    if (fd < 0 || ! posix::writeFully (fd, data, size))
        return false;

    position += (juce::int64) size;
    startWriteBack();
    return true;
}

// Starts the disk writes of what has piled up without waiting for them, so the sync in finish() finds
// little left to do instead of a whole download's worth of dirty pages.
void SequentialFileWriter::startWriteBack()
{
    if (position - writtenBackUpTo < writeBackStep)
        return;

    ::sync_file_range (fd, (off_t) writtenBackUpTo, (off_t) (position - writtenBackUpTo),
                       SYNC_FILE_RANGE_WRITE);
    writtenBackUpTo = position;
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
