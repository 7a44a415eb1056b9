#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace hub
{
/** SHA-256 (through the platform's hashing) of a file while it is being written front to back. A helper
    thread reads back what the writer has said is written, from the system's file cache, so hashing
    overlaps the next network read. The writer's thread does no copying for it and never waits for it; the
    memory held is one read-back buffer.

    What is hashed is what the file holds, which is what a download's check is about.

    One thread writes the file and reports progress; the helper thread is joined by finishHex(), or stopped
    and joined by destruction (so the file can then be deleted or started again).
*/
class PipelinedSha256 final
{
public:
    /** The helper sleeps until this much more is written (or the end is reported), not for every write. */
    static constexpr juce::int64 wakeAfterBytes = 1024 * 1024;

    /** Starts hashing `file`, whose first `alreadyWritten` bytes are there already. */
    PipelinedSha256 (const juce::File& file, juce::int64 alreadyWritten);
    ~PipelinedSha256();

    /** Reports that the file's first `bytes` bytes are written. */
    void writtenUpTo (juce::int64 bytes);

    /** Waits for all reported bytes to be hashed; returns the digest as lower-case hex, or nothing when the
        file could not be read back that far. Call once. */
    std::optional<juce::String> finishHex();

private:
    void hashFile (const juce::File& file);
    bool waitForMore (juce::int64 hashed);

    std::mutex lock;
    std::condition_variable hasWork;
    juce::int64 written = 0;
    bool finishing = false, sleeping = false;
    std::atomic<bool> abandoned{false};
    juce::int64 sleptAt = 0;

    std::optional<juce::String> digest;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PipelinedSha256)
};
} // namespace hub
