#include "downloads/PipelinedSha256.h"
#include "platform/Crypto.h"

namespace hub
{
PipelinedSha256::PipelinedSha256()
    : worker ([this] { hashPieces(); })
{
}

PipelinedSha256::~PipelinedSha256()
{
    if (worker.joinable())
        finishHex();
}

void PipelinedSha256::add (std::vector<char>& piece)
{
    std::unique_lock<std::mutex> guard (lock);
    changed.wait (guard, [this] { return ! hasWaiting; });

    // The storage of an already hashed piece comes back to be refilled, so nothing is allocated twice.
    std::swap (waiting, piece);
    piece.clear();
    hasWaiting = true;
    changed.notify_all();
}

juce::String PipelinedSha256::finishHex()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        finishing = true;
    }

    changed.notify_all();

    if (worker.joinable())
        worker.join();

    return digest;
}

void PipelinedSha256::hashPieces()
{
    platform::Sha256 hash;
    std::vector<char> current;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);
            changed.wait (guard, [this] { return hasWaiting || finishing; });

            if (! hasWaiting)
                break;

            // The piece hashed last leaves its storage in `waiting` for the next add() to take.
            std::swap (current, waiting);
            hasWaiting = false;
        }

        changed.notify_all();
        hash.update (current.data(), current.size());
    }

    digest = hash.finishHex();
}
} // namespace hub
