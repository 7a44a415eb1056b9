#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hub
{
/** SHA-256 (through the platform's hashing) of data handed over in pieces, computed on a helper thread so
    that hashing overlaps the next network read instead of adding to it. At most one piece waits while
    another is hashed, so the memory held stays at two pieces.

    One thread hands pieces over and finishes; the helper thread is joined by finishHex() or destruction.
*/
class PipelinedSha256 final
{
public:
    PipelinedSha256();
    ~PipelinedSha256();

    /** Hands the piece's bytes over; `piece` comes back empty (with capacity to refill), possibly after
        waiting for the piece before it to be hashed. */
    void add (std::vector<char>& piece);

    /** Waits for every piece to be hashed and returns the digest as lower-case hex. Call once. */
    juce::String finishHex();

private:
    void hashPieces();

    std::mutex lock;
    std::condition_variable changed;
    std::vector<char> waiting;
    bool hasWaiting = false, finishing = false;
    juce::String digest;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PipelinedSha256)
};
} // namespace hub
