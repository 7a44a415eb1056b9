#include "platform/windows/WindowsApi.h"

#include "platform/PinnedFile.h"
#include "platform/windows/ScopedHandle.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

namespace hub::platform
{
namespace
{
// FILETIME counts 100-nanosecond ticks since 1601; identities compare as nanoseconds since the Unix epoch.
constexpr juce::int64 ticksFrom1601To1970 = 116444736000000000LL;

juce::int64 nanosecondsOf (juce::int64 ticks)
{
    return (ticks - ticksFrom1601To1970) * 100;
}

juce::int64 ticksOf (const FILETIME& time)
{
    return static_cast<juce::int64> ((static_cast<juce::uint64> (time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

/** The identity of an open file; nothing for a folder, a link or a device. The change time (which moves
    on any change of content or attributes, unlike the write time an application may set) comes from the
    file's basic information where the system gives it. */
std::optional<FileIdentity> identityOfHandle (HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};

    if (::GetFileType (file) != FILE_TYPE_DISK || ! ::GetFileInformationByHandle (file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return std::nullopt;

    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<juce::uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size =
        static_cast<juce::int64> ((static_cast<juce::uint64> (info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    identity.modifiedNs = nanosecondsOf (ticksOf (info.ftLastWriteTime));

    FILE_BASIC_INFO basic{};
    identity.changedNs = ::GetFileInformationByHandleEx (file, FileBasicInfo, &basic, sizeof (basic))
                             ? nanosecondsOf (basic.ChangeTime.QuadPart)
                             : identity.modifiedNs;
    return identity;
}

HANDLE handleOf (int fd)
{
    return reinterpret_cast<HANDLE> (::_get_osfhandle (fd));
}
} // namespace

bool FileIdentity::operator== (const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileIdentity> identityOfPath (const juce::File& file)
{
    // Opened for its attributes only, sharing everything, so that asking never gets in anyone's way; the
    // reparse-point flag makes a link answer for itself (and be refused) rather than for its target.
    windows::ScopedHandle handle (
        ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));

    return handle.isValid() ? identityOfHandle (handle.get()) : std::nullopt;
}

PinnedFile::PinnedFile (const juce::File& file)
{
    // No one may write to the file while it is pinned (others may still read it): a writer would otherwise
    // change what was checked, and NTFS may only update the write time once that writer closes.
    windows::ScopedHandle handle (::CreateFileW (
        file.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));

    if (! handle.isValid() || ! identityOfHandle (handle.get()).has_value())
        return;

    // The C runtime's descriptor owns the handle from here on; _close closes both.
    fd = ::_open_osfhandle (reinterpret_cast<intptr_t> (handle.get()), _O_RDONLY | _O_BINARY);

    if (fd >= 0)
        handle.release();
}

PinnedFile::~PinnedFile()
{
    if (fd >= 0)
        ::_close (fd);
}

juce::int64 PinnedFile::read (void* destination, size_t size)
{
    if (fd < 0)
        return -1;

    DWORD got = 0;
    const auto piece = static_cast<DWORD> (std::min<size_t> (size, 1u << 30));

    if (! ::ReadFile (handleOf (fd), destination, piece, &got, nullptr))
        return -1;

    return static_cast<juce::int64> (got);
}

std::optional<FileIdentity> PinnedFile::identity() const
{
    if (fd < 0)
        return std::nullopt;

    return identityOfHandle (handleOf (fd));
}
} // namespace hub::platform
