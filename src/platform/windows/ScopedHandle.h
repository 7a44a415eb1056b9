#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform::windows
{
/** Owns a Win32 kernel handle (a file, a process) and closes it once. Kept free of <windows.h> so that
    headers can hold one; a HANDLE is a void pointer, and INVALID_HANDLE_VALUE is all bits set. */
class ScopedHandle final
{
public:
    ScopedHandle() = default;
    explicit ScopedHandle (void* handleToOwn) noexcept
        : handle (handleToOwn)
    {
    }
    ~ScopedHandle() { reset(); }

    ScopedHandle (ScopedHandle&& other) noexcept
        : handle (other.release())
    {
    }
    ScopedHandle& operator= (ScopedHandle&& other) noexcept;

    /** False for both "no handle" forms Win32 returns: null and INVALID_HANDLE_VALUE. */
    bool isValid() const noexcept;
    void* get() const noexcept { return handle; }

    /** Gives the handle up without closing it. */
    void* release() noexcept;

    /** Closes the handle; false when the system reported an error (which, for a file written through
        this handle, can mean data that never reached the disk). */
    bool reset() noexcept;

private:
    void* handle = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedHandle)
};

/** The calling thread's last Win32 error for log lines, as "error <code>". Call it right after the
    failed call, before anything else can overwrite the code. */
juce::String lastErrorText();
} // namespace hub::platform::windows
