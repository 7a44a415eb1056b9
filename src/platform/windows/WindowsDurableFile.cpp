#include "platform/windows/WindowsApi.h"

#include <sddl.h>

#include "platform/Crypto.h"
#include "platform/DurableFile.h"
#include "platform/windows/ScopedHandle.h"

#include <algorithm>

namespace hub::platform
{
namespace
{
constexpr int maxNameAttempts = 8;
constexpr size_t maxWritePiece = 1u << 30;

/** A security descriptor whose access list lets only the current user in, and does not take entries from
    the folder, the Windows form of mode 0600. %APPDATA% is the user's already, but a session or a key
    must stay the user's even when the folder was shared or its rights widened. */
class OwnerOnlySecurity final
{
public:
    OwnerOnlySecurity()
    {
        const auto sid = currentUserSid();

        if (sid.isEmpty())
            return;

        // P: protected (no inherited entries); one entry: full access (FA) for the user's SID.
        const auto sddl = "D:P(A;;FA;;;" + sid + ")";
        ::ConvertStringSecurityDescriptorToSecurityDescriptorW (sddl.toWideCharPointer(), SDDL_REVISION_1,
                                                                &descriptor, nullptr);
    }

    ~OwnerOnlySecurity()
    {
        if (descriptor != nullptr)
            ::LocalFree (descriptor);
    }

    bool isValid() const { return descriptor != nullptr; }

    SECURITY_ATTRIBUTES* attributes()
    {
        security.nLength = sizeof (security);
        security.lpSecurityDescriptor = descriptor;
        security.bInheritHandle = FALSE;
        return &security;
    }

    /** Puts the access list on an open file (opened with WRITE_DAC). The descriptor's own "protected"
        mark is passed along, so entries inherited from the folder are dropped. */
    bool applyTo (HANDLE file) const
    {
        return ::SetKernelObjectSecurity (
                   file, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, descriptor) != 0;
    }

private:
    static juce::String currentUserSid()
    {
        HANDLE tokenHandle = nullptr;

        if (! ::OpenProcessToken (::GetCurrentProcess(), TOKEN_QUERY, &tokenHandle))
            return {};

        windows::ScopedHandle token (tokenHandle);
        DWORD size = 0;
        ::GetTokenInformation (token.get(), TokenUser, nullptr, 0, &size);

        if (size == 0)
            return {};

        juce::HeapBlock<char> buffer (size, true);
        wchar_t* text = nullptr;

        if (! ::GetTokenInformation (token.get(), TokenUser, buffer.getData(), size, &size) ||
            ! ::ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer.getData())->User.Sid, &text))
            return {};

        const juce::String sid (text);
        ::LocalFree (text);
        return sid;
    }

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES security{};

    JUCE_DECLARE_NON_COPYABLE (OwnerOnlySecurity)
};

bool writeAll (HANDLE file, const char* data, size_t size)
{
    while (size > 0)
    {
        DWORD written = 0;

        if (! ::WriteFile (file, data, static_cast<DWORD> (std::min (size, maxWritePiece)), &written,
                           nullptr) ||
            written == 0)
            return false;

        data += written;
        size -= written;
    }

    return true;
}

juce::String temporaryNameFor (const juce::File& target)
{
    auto suffix = juce::String::toHexString (juce::Random::getSystemRandom().nextInt64());

    if (auto bytes = randomBytes (8))
        suffix = juce::String::toHexString (bytes->getData(), static_cast<int> (bytes->getSize()), 0);

    // Cut long names so the temporary name stays well within a path component's 255 characters.
    return "." + target.getFileName().substring (0, 48) + ".tmp-" + suffix;
}

/** Creates a new temporary file beside the target; never opens one that exists. */
windows::ScopedHandle createTemporaryBeside (const juce::File& target, SECURITY_ATTRIBUTES* security,
                                             juce::File& temporary)
{
    const auto folder = target.getParentDirectory();

    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        temporary = folder.getChildFile (temporaryNameFor (target));
        windows::ScopedHandle file (::CreateFileW (temporary.getFullPathName().toWideCharPointer(),
                                                   GENERIC_WRITE, 0, security, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr));

        if (file.isValid() || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }

    return {};
}
} // namespace

bool replaceFileDurably (const juce::File& target, const void* data, size_t size, FileAccess access)
{
    if (target.getFullPathName().isEmpty() || target.getFileName().isEmpty() || (data == nullptr && size > 0))
        return false;

    OwnerOnlySecurity ownerOnly;

    if (access == FileAccess::secret && ! ownerOnly.isValid())
        return false;

    juce::File temporary;
    auto file = createTemporaryBeside (
        target, access == FileAccess::secret ? ownerOnly.attributes() : nullptr, temporary);

    if (! file.isValid())
        return false;

    bool ok = writeAll (file.get(), static_cast<const char*> (data), size);
    ok = ok && ::FlushFileBuffers (file.get());
    ok = file.reset() && ok;

    // The rename replaces the target in one step, and write-through returns only once it is on the disk:
    // the folder needs no sync of its own afterwards, as it does on POSIX systems.
    ok = ok && ::MoveFileExW (temporary.getFullPathName().toWideCharPointer(),
                              target.getFullPathName().toWideCharPointer(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);

    if (! ok)
    {
        ::DeleteFileW (temporary.getFullPathName().toWideCharPointer());
        return false;
    }

    return true;
}

// Nothing follows the rename on Windows that could fail (see above); the seam has nothing to act on.
void detail::failNextFolderSyncForTests() {}

bool restrictFileToOwner (const juce::File& file)
{
    OwnerOnlySecurity ownerOnly;

    if (! ownerOnly.isValid())
        return false;

    // The reparse-point flag opens a link itself instead of what it points at; a link is then refused.
    windows::ScopedHandle handle (
        ::CreateFileW (file.getFullPathName().toWideCharPointer(), FILE_WRITE_DATA | READ_CONTROL | WRITE_DAC,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, ownerOnly.attributes(),
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));

    if (! handle.isValid())
        return false;

    BY_HANDLE_FILE_INFORMATION info{};

    if (! ::GetFileInformationByHandle (handle.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;

    const auto narrowed = ownerOnly.applyTo (handle.get());
    return handle.reset() && narrowed;
}

bool replaceFileDurably (const juce::File& target, const juce::String& text, FileAccess access)
{
    return replaceFileDurably (target, text.toRawUTF8(), text.getNumBytesAsUTF8(), access);
}
} // namespace hub::platform
