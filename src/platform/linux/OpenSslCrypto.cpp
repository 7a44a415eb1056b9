/*
 * Provides random bytes and SHA-256 through OpenSSL's RAND and EVP calls. A buffer is hashed in
 * one shot, Sha256 hashes incrementally, and a file is hashed by feeding 1 MiB chunks through
 * Sha256. A hashing failure ends the process through abortOnFailure, while a random-byte or file
 * failure comes back as an empty optional.
 */
#include "platform/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <climits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
constexpr size_t fileChunkSize = 1 << 20;
// Every finished digest is checked against this length of 32 bytes.
constexpr size_t digestSize = 32;

struct DigestContextDeleter
{
    void operator() (EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free (context); }
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

// Returns null when allocation or initialisation fails; Sha256's constructor aborts on that null.
DigestContext newSha256Context()
{
    DigestContext context (EVP_MD_CTX_new());

    if (context != nullptr && EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();

    return context;
}

// SHA-256 only fails on allocation failure; there is no sensible fallback, so that is treated as fatal.
void abortOnFailure (bool ok)
{
    if (! ok)
    {
        jassertfalse;
        std::abort();
    }
}
} // namespace

//==============================================================================
std::optional<juce::MemoryBlock> randomBytes (size_t count)
{
    juce::MemoryBlock block (count, false);

    // RAND_bytes takes an int; draw large requests in pieces.
    for (size_t done = 0; done < count;)
    {
        // For example, a request of INT_MAX + 10 bytes is drawn as INT_MAX bytes, then 10.
        const auto piece = std::min (count - done, static_cast<size_t> (INT_MAX));

        // Any failed piece discards the whole block.
        if (RAND_bytes (static_cast<unsigned char*> (block.getData()) + done, static_cast<int> (piece)) != 1)
            return std::nullopt;

        done += piece;
    }

    return block;
}

juce::MemoryBlock sha256 (const void* data, size_t size)
{
    unsigned char digest[EVP_MAX_MD_SIZE]{};
    unsigned int length = 0;
    // An empty input passes "", so OpenSSL gets a non-null pointer even when data is null.
    abortOnFailure (EVP_Digest (size == 0 ? "" : data, size, digest, &length, EVP_sha256(), nullptr) == 1 &&
                    length == digestSize);
    return juce::MemoryBlock (digest, length);
}

std::optional<juce::String> sha256HexOfFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return std::nullopt;

    const auto closeFile = [fd] { ::close (fd); };
    struct stat info
    {
    };

    // Only regular files are hashed; a folder or a device gives nullopt.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        closeFile();
        return std::nullopt;
    }

    Sha256 hash;
    std::vector<char> buffer (fileChunkSize);

    for (;;)
    {
        const auto got = ::read (fd, buffer.data(), buffer.size());

        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
        {
            closeFile();
            return std::nullopt;
        }

        if (got == 0)
            break;

        hash.update (buffer.data(), static_cast<size_t> (got));
    }

    closeFile();
    return hash.finishHex();
}

//==============================================================================
struct Sha256::Impl
{
    DigestContext context = newSha256Context();
    // Set by finishHex; jassert checks it only in debug builds.
    bool finished = false;
};

Sha256::Sha256()
    : impl (std::make_unique<Impl>())
{
    abortOnFailure (impl->context != nullptr);
}

Sha256::~Sha256() = default;

void Sha256::update (const void* data, size_t size)
{
    jassert (! impl->finished);

    if (size > 0)
        abortOnFailure (EVP_DigestUpdate (impl->context.get(), data, size) == 1);
}

juce::String Sha256::finishHex()
{
    jassert (! impl->finished);
    impl->finished = true;

    unsigned char digest[EVP_MAX_MD_SIZE]{};
    unsigned int length = 0;
    abortOnFailure (EVP_DigestFinal_ex (impl->context.get(), digest, &length) == 1 && length == digestSize);
    // Group size 0 gives the 64 hex digits with no separators.
    return juce::String::toHexString (digest, (int) length, 0);
}
} // namespace hub::platform
