#include "platform/windows/WindowsApi.h"

#include <bcrypt.h>

#include "platform/Crypto.h"
#include "platform/windows/ScopedHandle.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace hub::platform
{
namespace
{
constexpr size_t fileChunkSize = 1 << 20;
constexpr ULONG digestSize = 32;

// BCrypt counts in ULONG; larger buffers are fed in pieces of this size.
constexpr size_t maxPiece = 1u << 30;

bool succeeded (NTSTATUS status)
{
    return status >= 0;
}

// SHA-256 only fails when the system is out of memory or its provider is missing; there is no sensible
// way on, so that is treated as fatal, as elsewhere.
void abortOnFailure (bool ok)
{
    if (! ok)
    {
        jassertfalse;
        std::abort();
    }
}

/** The SHA-256 provider, opened once for the process: opening it costs far more than a small digest.
    An algorithm handle may be shared by threads; each hash object is used by one. */
BCRYPT_ALG_HANDLE sha256Provider()
{
    static const BCRYPT_ALG_HANDLE provider = []
    {
        BCRYPT_ALG_HANDLE opened = nullptr;
        abortOnFailure (
            succeeded (::BCryptOpenAlgorithmProvider (&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0)));
        return opened;
    }();

    return provider;
}

/** One running SHA-256 digest; the system keeps the hash object's memory. */
class HashObject final
{
public:
    HashObject()
    {
        abortOnFailure (succeeded (::BCryptCreateHash (sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0)));
    }
    ~HashObject() { ::BCryptDestroyHash (hash); }

    void update (const void* data, size_t size)
    {
        auto* bytes = static_cast<PUCHAR> (const_cast<void*> (data));

        while (size > 0)
        {
            const auto piece = std::min (size, maxPiece);
            abortOnFailure (succeeded (::BCryptHashData (hash, bytes, static_cast<ULONG> (piece), 0)));
            bytes += piece;
            size -= piece;
        }
    }

    void finish (unsigned char (&digest)[digestSize])
    {
        abortOnFailure (succeeded (::BCryptFinishHash (hash, digest, digestSize, 0)));
    }

private:
    BCRYPT_HASH_HANDLE hash = nullptr;

    JUCE_DECLARE_NON_COPYABLE (HashObject)
};
} // namespace

//==============================================================================
std::optional<juce::MemoryBlock> randomBytes (size_t count)
{
    juce::MemoryBlock block (count, false);
    auto* bytes = static_cast<PUCHAR> (block.getData());

    for (size_t done = 0; done < count;)
    {
        const auto piece = std::min (count - done, maxPiece);

        if (! succeeded (::BCryptGenRandom (nullptr, bytes + done, static_cast<ULONG> (piece),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return std::nullopt;

        done += piece;
    }

    return block;
}

juce::MemoryBlock sha256 (const void* data, size_t size)
{
    unsigned char digest[digestSize]{};
    HashObject hash;
    hash.update (data, size);
    hash.finish (digest);
    return juce::MemoryBlock (digest, digestSize);
}

std::optional<juce::String> sha256HexOfFile (const juce::File& file)
{
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS, so what opens is a file. Sequential scan
    // lets the cache read ahead and drop what was hashed, which matters for installers of a gigabyte.
    windows::ScopedHandle handle (::CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));

    if (! handle.isValid() || ::GetFileType (handle.get()) != FILE_TYPE_DISK)
        return std::nullopt;

    Sha256 hash;
    std::vector<char> buffer (fileChunkSize);

    for (;;)
    {
        DWORD got = 0;

        if (! ::ReadFile (handle.get(), buffer.data(), static_cast<DWORD> (buffer.size()), &got, nullptr))
            return std::nullopt;

        if (got == 0)
            break;

        hash.update (buffer.data(), got);
    }

    return hash.finishHex();
}

//==============================================================================
struct Sha256::Impl
{
    HashObject hash;
    bool finished = false;
};

Sha256::Sha256()
    : impl (std::make_unique<Impl>())
{
}

Sha256::~Sha256() = default;

void Sha256::update (const void* data, size_t size)
{
    jassert (! impl->finished);

    if (size > 0)
        impl->hash.update (data, size);
}

juce::String Sha256::finishHex()
{
    jassert (! impl->finished);
    impl->finished = true;

    unsigned char digest[digestSize]{};
    impl->hash.finish (digest);
    return juce::String::toHexString (digest, (int) digestSize, 0);
}
} // namespace hub::platform
