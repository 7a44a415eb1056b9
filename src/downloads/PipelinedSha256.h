#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace hub
{
/** SHA-256 (through the platform's hashing) of data handed over in pieces, computed on a helper thread so
    that hashing overlaps the next network read instead of adding to it. A few pieces may wait, which
    evens out the two threads' hiccups; the memory held stays at 2 * maxWaiting + 1 pieces.

    One thread hands pieces over and finishes; the helper thread is joined by finishHex() or destruction.
*/
class PipelinedSha256 final
{
public:
    static constexpr size_t maxWaiting = 16;

    /** The helper thread is woken once this many pieces wait (or at the end), not for every piece. */
    static constexpr size_t wakeAfter = 4;

    PipelinedSha256();
    ~PipelinedSha256();

    /** Hands the piece's bytes over; `piece` comes back empty (reusing the storage of a piece already
        hashed, when there is one), possibly after waiting for room. */
    void add (std::vector<char>& piece);

    /** Waits for every piece to be hashed and returns the digest as lower-case hex. Call once. */
    juce::String finishHex();

private:
    void hashPieces();

    std::mutex lock;
    std::condition_variable hasWork, hasRoom;
    std::deque<std::vector<char>> waiting;
    std::vector<std::vector<char>> spare;
    bool finishing = false;
    juce::String digest;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PipelinedSha256)
};
} // namespace hub
