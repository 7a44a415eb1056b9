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
    changed.wait (guard, [this] { return waiting.size() < maxWaiting; });

    waiting.push_back (std::move (piece));
    piece = std::vector<char>();

    // The storage of an already hashed piece comes back to be refilled, so pieces are not allocated anew.
    if (! spare.empty())
    {
        piece = std::move (spare.back());
        spare.pop_back();
        piece.clear();
    }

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

            if (current.capacity() > 0)
                spare.push_back (std::move (current));

            changed.wait (guard, [this] { return ! waiting.empty() || finishing; });

            if (waiting.empty())
                break;

            current = std::move (waiting.front());
            waiting.pop_front();
        }

        changed.notify_all();
        hash.update (current.data(), current.size());
    }

    digest = hash.finishHex();
}
} // namespace hub
