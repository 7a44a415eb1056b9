#include "platform/windows/WindowsApi.h"

#include "platform/SequentialFileWriter.h"
#include "platform/windows/ScopedHandle.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

namespace hub::platform
{
namespace
{
constexpr size_t maxWritePiece = 1u << 30;

HANDLE handleOf (int fd)
{
    return reinterpret_cast<HANDLE> (::_get_osfhandle (fd));
}
} // namespace

SequentialFileWriter::SequentialFileWriter (const juce::File& file, juce::int64 offset)
    : position (offset)
    , writtenBackUpTo (offset)
{
    // Others may read the growing file (a progress view, a virus scanner), but no one else writes to it.
    windows::ScopedHandle handle (::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE,
                                                 FILE_SHARE_READ, nullptr,
                                                 offset == 0 ? CREATE_ALWAYS : OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));

    LARGE_INTEGER distance{};
    distance.QuadPart = offset;

    if (! handle.isValid() || ! ::SetFilePointerEx (handle.get(), distance, nullptr, FILE_BEGIN))
        return;

    // The C runtime's descriptor owns the handle from here on; _close closes both.
    fd = ::_open_osfhandle (reinterpret_cast<intptr_t> (handle.get()), _O_WRONLY | _O_BINARY);

    if (fd >= 0)
        handle.release();
}

SequentialFileWriter::~SequentialFileWriter()
{
    if (fd >= 0)
        ::_close (fd);
}

bool SequentialFileWriter::write (const void* data, size_t size)
{
    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    auto remaining = size;

    while (remaining > 0)
    {
        DWORD written = 0;

        if (! ::WriteFile (handleOf (fd), bytes, static_cast<DWORD> (std::min (remaining, maxWritePiece)),
                           &written, nullptr) ||
            written == 0)
            return false;

        bytes += written;
        remaining -= written;
    }

    position += static_cast<juce::int64> (size);
    startWriteBack();
    return true;
}

// Windows' cache manager already writes dirty pages back in the background within seconds, so there is
// nothing to start by hand; only the mark moves on.
void SequentialFileWriter::startWriteBack()
{
    writtenBackUpTo = position;
}

bool SequentialFileWriter::finish()
{
    if (fd < 0)
        return false;

    // The data reaches the disk before the caller renames the file into place: after a power cut a final
    // file of the right size must never hold anything but what was checked.
    const auto flushed = ::FlushFileBuffers (handleOf (fd)) != 0;
    const auto closed = ::_close (fd) == 0 && flushed;
    fd = -1;
    return closed;
}
} // namespace hub::platform
