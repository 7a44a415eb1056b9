#include "platform/windows/WindowsApi.h"

#include <dpapi.h>

#include "platform/windows/WindowsDataProtection.h"


namespace hub::platform
{
namespace
{
// Shown by Windows' own tools that list protected data; it never reaches the blob's readers.
constexpr const wchar_t* blobDescription = L"Ombrix Hub session";

/** DPAPI's input form of a block. An empty block still passes a valid pointer: DPAPI refuses null. */
DATA_BLOB inputBlobOf (const juce::MemoryBlock& block)
{
    static BYTE emptyByte = 0;
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD> (block.getSize());
    // DPAPI takes a non-const DATA_BLOB but only reads the input.
    blob.pbData = block.isEmpty() ? &emptyByte : static_cast<BYTE*> (const_cast<void*> (block.getData()));
    return blob;
}

/** Copies DPAPI's output into our own block, then wipes and frees DPAPI's buffer: the plain text of an
    unprotected blob must not linger in memory that is handed back to the heap. */
juce::MemoryBlock takeOutput (DATA_BLOB& output)
{
    juce::MemoryBlock copy (output.pbData, output.cbData);

    if (output.pbData != nullptr)
    {
        ::SecureZeroMemory (output.pbData, output.cbData);
        ::LocalFree (output.pbData);
    }

    output = {};
    return copy;
}

bool fitsInDword (const juce::MemoryBlock& block)
{
    return block.getSize() <= static_cast<size_t> (MAXDWORD);
}
} // namespace

std::optional<juce::MemoryBlock> WindowsDataProtection::protect (const juce::MemoryBlock& plain)
{
    if (! fitsInDword (plain))
        return std::nullopt;

    auto input = inputBlobOf (plain);
    DATA_BLOB output{};

    if (! ::CryptProtectData (&input, blobDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                              &output))
        return std::nullopt;

    return takeOutput (output);
}

std::optional<juce::MemoryBlock> WindowsDataProtection::unprotect (const juce::MemoryBlock& blob)
{
    if (blob.isEmpty() || ! fitsInDword (blob))
        return std::nullopt;

    auto input = inputBlobOf (blob);
    DATA_BLOB output{};

    if (! ::CryptUnprotectData (&input, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                                &output))
        return std::nullopt;

    return takeOutput (output);
}
} // namespace hub::platform
