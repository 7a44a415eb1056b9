#include "downloads/PipelinedSha256.h"
#include "platform/Crypto.h"

namespace hub
{
namespace
{
// Read back in pieces that stay in the processor's cache between the copy and the hashing.
constexpr juce::int64 readBackBytes = 1024 * 1024;

bool readFully (juce::InputStream& in, char* destination, int bytes)
{
    for (int done = 0; done < bytes;)
    {
        const auto got = in.read (destination + done, bytes - done);

        if (got <= 0)
            return false;

        done += got;
    }

    return true;
}
} // namespace

PipelinedSha256::PipelinedSha256 (const juce::File& file, juce::int64 alreadyWritten)
    : written (alreadyWritten)
    , worker ([this, file] { hashFile (file); })
{
}

PipelinedSha256::~PipelinedSha256()
{
    abandoned = true;

    if (worker.joinable())
        finishHex();
}

void PipelinedSha256::writtenUpTo (juce::int64 bytes)
{
    std::lock_guard<std::mutex> guard (lock);
    written = bytes;

    if (sleeping && written - sleptAt >= wakeAfterBytes)
    {
        sleeping = false;
        hasWork.notify_one();
    }
}

std::optional<juce::String> PipelinedSha256::finishHex()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        finishing = true;
    }

    hasWork.notify_one();

    if (worker.joinable())
        worker.join();

    return digest;
}

// Waits until more than `hashed` bytes are written, or the end is reported with nothing more to hash;
// false in that last case.
bool PipelinedSha256::waitForMore (juce::int64 hashed)
{
    std::unique_lock<std::mutex> guard (lock);

    if (written > hashed)
        return true;

    sleeping = true;
    sleptAt = hashed;
    hasWork.wait (guard, [this, hashed] { return finishing || written - hashed >= wakeAfterBytes; });
    sleeping = false;
    return written > hashed;
}

void PipelinedSha256::hashFile (const juce::File& file)
{
    platform::Sha256 hash;
    juce::FileInputStream in (file);
    juce::HeapBlock<char> buffer ((size_t) readBackBytes);
    juce::int64 hashed = 0;

    while (in.openedOk() && waitForMore (hashed))
    {
        juce::int64 available;
        {
            std::lock_guard<std::mutex> guard (lock);
            available = written - hashed;
        }

        while (available > 0)
        {
            const auto want = (int) juce::jmin (available, readBackBytes);

            // Shorter than reported: the file changed under us; the caller hashes it again at the end.
            if (abandoned || ! readFully (in, buffer.get(), want))
                return;

            hash.update (buffer.get(), (size_t) want);
            hashed += want;
            available -= want;
        }
    }

    if (in.openedOk())
        digest = hash.finishHex();
}
} // namespace hub
