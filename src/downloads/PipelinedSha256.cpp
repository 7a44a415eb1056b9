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
    hasRoom.wait (guard, [this] { return waiting.size() < maxWaiting; });

    waiting.push_back (std::move (piece));
    piece = std::vector<char>();

    // The storage of an already hashed piece comes back to be refilled, so pieces are not allocated anew.
    if (! spare.empty())
    {
        piece = std::move (spare.back());
        spare.pop_back();
        piece.clear();
    }

    if (waiting.size() == wakeAfter)
        hasWork.notify_one();
}

juce::String PipelinedSha256::finishHex()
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

void PipelinedSha256::hashPieces()
{
    platform::Sha256 hash;
    std::deque<std::vector<char>> batch;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> guard (lock);

            for (auto& done : batch)
                spare.push_back (std::move (done));

            batch.clear();
            hasWork.wait (guard, [this] { return waiting.size() >= wakeAfter || finishing; });

            if (waiting.empty())
                break;

            // Everything waiting is taken at once, so the two threads meet once per batch, not per piece.
            std::swap (batch, waiting);
        }

        hasRoom.notify_one();

        for (const auto& piece : batch)
            hash.update (piece.data(), piece.size());
    }

    digest = hash.finishHex();
}
} // namespace hub
