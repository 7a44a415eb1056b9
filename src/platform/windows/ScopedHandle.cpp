/*
 * Owns a Win32 handle across moves: each move hands the handle over through release, so only one
 * owner ever closes it.
 */
#include "platform/windows/WindowsApi.h"

#include "platform/windows/ScopedHandle.h"

namespace hub::platform::windows
{
ScopedHandle& ScopedHandle::operator= (ScopedHandle&& other) noexcept
{
    // Without this check, moving an object into itself would close its handle and then take back
    // the closed value.
    if (this != &other)
    {
        reset();
        handle = other.release();
    }

    return *this;
}

bool ScopedHandle::isValid() const noexcept
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

void* ScopedHandle::release() noexcept
{
    auto* released = handle;
    handle = nullptr;
    return released;
}

bool ScopedHandle::reset() noexcept
{
    if (! isValid())
    {
        handle = nullptr;
        return true;
    }

    const auto closed = ::CloseHandle (handle) != 0;
    // Cleared even when closing fails, so the handle is never closed twice.
    handle = nullptr;
    return closed;
}

juce::String lastErrorText()
{
    return "error " + juce::String (static_cast<juce::int64> (::GetLastError()));
}
} // namespace hub::platform::windows
