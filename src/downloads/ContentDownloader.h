#pragma once

#include "downloads/DownloadJob.h"
#include "platform/FileLock.h"
#include "service/AsyncCall.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace hub
{
/** Downloads a batch of files one after another on its own thread ("ombrix hub content downloader").

    Each file is written to "<name>.part" beside its target, which survives pauses, kept cancellations,
    crashes and restarts; the next attempt resumes from its length with a Range request (and If-Range with
    the validator of the first answer; a range answer whose total length is not the first answer's also
    restarts from zero, so a file changed on the server is never spliced). A body is never written past the
    file's published size, else past the job's maxBytes or the size ceiling: it ends the download and drops
    the ".part". A file with a published SHA-256 is hashed while it is written and checked before it is moved
    over the target. Progress is read by polling snapshot(); the outcome also arrives as events on the
    message thread.

    Owned and destroyed on the message thread; destruction stops the transfer and waits for the thread.
*/
class ContentDownloader final : public juce::Thread
{
public:
    /** What kind of error ended the last batch, for callers that act on it (the command-line tool's exit
        status); the user reads lastError. */
    enum class Failure
    {
        none,
        unreachable, ///< no answer from the server
        refused,     ///< an HTTP status that is not a success (416 included)
        interrupted, ///< the connection broke or stalled mid-body
        incomplete,  ///< fewer bytes than expected
        tooLarge,    ///< the body (or its announced length) passed the published size or the size limit
        integrity,   ///< the SHA-256 did not match
        disk,        ///< the partial file could not be opened or written, or the final file not replaced
        cancelled    ///< a stop was requested
    };

    /** The downloader's state, read as one snapshot. */
    struct Status
    {
        bool busy = false;                   ///< a batch is running
        bool failed = false;                 ///< the last batch ended with an error (not a cancellation)
        juce::String lastError;              ///< the user-facing text of that error
        juce::String currentProductId;       ///< productId of the job in progress
        juce::String currentLabel;           ///< label of the job in progress
        juce::int64 bytesDone = 0;           ///< bytes of the current file on disk
        juce::int64 totalBytes = 0;          ///< expected size of the current file; 0 when unknown
        int filesDone = 0;                   ///< files finished in this batch
        int filesTotal = 0;                  ///< files in this batch
        double speed = 0.0;                  ///< bytes per second, smoothed
        juce::int64 secondsLeft = -1;        ///< estimate; -1 when unknown
        Failure lastFailure = Failure::none; ///< the kind of lastError
        bool waitingForOtherProgram = false; ///< another program is downloading the current file
    };

    /** Time limits of each request. */
    struct Timeouts
    {
        int connectionMs = 15000;      ///< to connect
        int stallSeconds = 15;         ///< a connection that delivers nothing this long counts as broken
        juce::File trustedCertificate; ///< when set, a PEM certificate trusted besides the system's (tests)
    };

    using FileFinished = std::function<void (const juce::String& productId, const juce::String& itemId)>;
    using BatchFailed = std::function<void (const juce::String& message)>;
    using BatchFinished = std::function<void()>;

    ContentDownloader();

    /** sizeCeiling: the most a file may grow to when its job has neither sizeBytes nor maxBytes (tests lower
        it). */
    explicit ContentDownloader (Timeouts timeouts, juce::int64 sizeCeiling = unpublishedSizeCeiling);

    /** Clears the alive token (events still on their way are dropped), stops the thread waiting up to
        10 s and drops the job list. Message thread. */
    ~ContentDownloader() override;

    /** Hands a new batch over, smallest sizeBytes first. Ignored while a batch is running, and when the
        previous thread does not end within 5 s. Message thread. */
    void start (std::vector<DownloadJob> jobs);

    /** The current status. Any thread. */
    Status snapshot() const;

    /** Asks the thread to stop after its current step; with discardPartial the current file's ".part" is
        deleted, else it stays for a resume. Does not wait. Any thread. */
    void requestStop (bool discardPartial);

    /** Keeps every transfer at or under bytesPerSecond from its next read on, the running one included;
        0 or less lifts the limit. Any thread. */
    void setSpeedLimit (juce::int64 bytesPerSecond)
    {
        speedLimit = juce::jmax ((juce::int64) 0, bytesPerSecond);
    }
    juce::int64 getSpeedLimit() const { return speedLimit; }

    /** The event handlers; each is called on the message thread, never after destruction:
        onFileFinished when a file is in place (downloaded, or already complete on disk), onBatchFailed with
        the error text when the batch stopped on an error, onBatchFinished when it ran to its end. */
    void setCallbacks (FileFinished onFileFinished, BatchFailed onBatchFailed, BatchFinished onBatchFinished);

    /** The job loop. Runs on the downloader's thread. */
    void run() override;

private:
    struct Outcome
    {
        bool ok = false;
        Failure kind = Failure::none;
        juce::String error;
        bool said416 = false;
    };

    Outcome transfer (const DownloadJob& job);
    std::unique_ptr<platform::FileLock> waitForOtherPrograms (const DownloadJob& job);
    Outcome receive (const DownloadJob& job, juce::int64 existing, bool mayRestart);
    Outcome finalise (const DownloadJob& job, juce::int64 bytes, const std::optional<juce::String>& digest);
    bool stopRequested() const { return threadShouldExit(); }
    void publishBytes (juce::int64 bytesDone);
    void post (std::function<void (ContentDownloader&)> event);

    const Timeouts timeouts;
    const juce::int64 sizeCeiling;
    mutable juce::CriticalSection lock; // guards status and jobs
    Status status;
    std::vector<DownloadJob> jobs;
    std::atomic<bool> discard{false};
    std::atomic<juce::int64> speedLimit{0};

    // Set and read on the message thread only.
    FileFinished fileFinished;
    BatchFailed batchFailed;
    BatchFinished batchFinished;
    std::unique_ptr<AliveFlag> alive = std::make_unique<AliveFlag>();
    const std::weak_ptr<const void> liveness = alive->handle(); // what the thread hands to its events

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentDownloader)
};
} // namespace hub
