#include "platform/FileLock.h"

#include "platform/windows/WindowsApi.h"

namespace hub::platform
{
struct FileLock::Held
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

FileLock::FileLock (std::unique_ptr<Held> h)
    : held (std::move (h))
{
}

FileLock::~FileLock()
{
    // Opened with delete-on-close: closing the only handle removes the file.
    ::CloseHandle (held->handle);
}

FileLock::Outcome FileLock::tryAcquire (const juce::File& lockFile, std::unique_ptr<FileLock>& lock)
{
    lock.reset();
    const auto path = lockFile.getFullPathName();

    // No sharing at all: while one program has the file open, every other open fails with a sharing
    // violation, which is the lock. The system closes the handle of a process that ends, whatever way.
    const auto handle =
        ::CreateFileW (path.toWideCharPointer(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
    {
        const auto error = ::GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? Outcome::heldElsewhere
                                                                                : Outcome::failed;
    }

    auto held = std::make_unique<Held>();
    held->handle = handle;
    lock.reset (new FileLock (std::move (held)));
    return Outcome::acquired;
}
} // namespace hub::platform
