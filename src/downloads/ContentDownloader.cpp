#include "downloads/ContentDownloader.h"
#include "core/LogRedaction.h"
#include "downloads/DownloadMeter.h"
#include "downloads/HttpDownloadStream.h"
#include "downloads/PipelinedSha256.h"
#include "platform/AtomicRename.h"
#include "platform/Crypto.h"
#include "platform/DurableFile.h"
#include "platform/SequentialFileWriter.h"

#include <algorithm>

namespace hub
{
namespace
{
const char* const downloaderThreadName = "ombrix hub content downloader";

const char* const redirectRefusedText =
    "Download refused: the server redirected to an insecure address (no usable installer address).";
const char* const unreachableText = "Couldn't reach the download server. Check your connection.";
const char* const interruptedText = "Download interrupted. Check your connection.";
const char* const diskFailedText = "Disk write failed (out of space?).";
const char* const cancelledText = "Download cancelled.";
const char* const integrityText = "Downloaded file failed its integrity check. Retry to download again.";

// Pieces of 64 KiB are copied from the network buffer and written while still in the processor's cache:
// on loopback they keep pace with curl, where whole-MiB pieces ran at half its throughput.
constexpr juce::int64 chunkBytes = 64 * 1024;
constexpr int stopWaitMs = 10000;
constexpr int previousThreadWaitMs = 5000;

void log (const juce::String& line)
{
    logRedacted (line);
}

juce::String sizeText (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String serverSaid (int status)
{
    return "Download failed (server said " + juce::String (status) + ").";
}

// A published size is what this file should have had; a cap is what any file of its kind may have.
juce::String tooLargeText (const DownloadJob& job, juce::int64 limit)
{
    if (job.sizeBytes > 0 && limit == job.sizeBytes)
        return "Download larger than expected (more than " + sizeText (limit) + ").";

    return "Download too large: the file is bigger than " + sizeText (limit) + ".";
}

juce::String incompleteText (juce::int64 bytes, juce::int64 expected)
{
    // Sizes that read the same as descriptions would make a confusing sentence; exact numbers then.
    if (sizeText (bytes) == sizeText (expected))
        return "Download incomplete (" + juce::String (bytes) + " of " + juce::String (expected) +
               " bytes). Retry to resume.";

    return "Download incomplete (" + sizeText (bytes) + " of " + sizeText (expected) + "). Retry to resume.";
}

juce::String partialPathText (const DownloadJob& job)
{
    return job.targetDir.getFullPathName() + juce::File::getSeparatorString() + job.fileName + ".part";
}

/** Deletes the partial file and its validator; true when no partial file is left. */
bool deletePartial (const DownloadJob& job)
{
    validatorFileOf (job).deleteFile();
    return partialFileOf (job).deleteFile();
}

// The validator that identifies this version of the file: a strong ETag, else Last-Modified. A weak ETag
// says nothing about byte equality, so it cannot guard a splice.
juce::String validatorOf (const HttpDownloadStream& stream)
{
    const auto etag = stream.header ("ETag").trim();

    if (etag.startsWithChar ('"') && etag.length() > 2 && ! etag.containsAnyOf ("\r\n"))
        return etag;

    const auto modified = stream.header ("Last-Modified").trim();
    return modified.containsAnyOf ("\r\n") ? juce::String() : modified;
}

// Written durably before the first byte of the partial: a partial with bytes then always has the origin
// that guards its resume. Should it still be lost, the resume goes without it, as for a partial from an
// older version.
void keepOrigin (const DownloadJob& job, const PartialOrigin& origin)
{
    const auto file = validatorFileOf (job);
    const auto text = partialOriginText (origin);

    if (text.isEmpty() || ! platform::replaceFileDurably (file, text))
        file.deleteFile();
}

PartialOrigin keptOrigin (const DownloadJob& job)
{
    const auto file = validatorFileOf (job);

    if (! file.existsAsFile() || file.getSize() > 1024)
        return {};

    return parsePartialOrigin (file.loadFileAsString());
}

juce::int64 wholeNumberOf (const juce::String& text)
{
    const auto digits = text.trim();
    return digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789")
               ? digits.getLargeIntValue()
               : -1;
}

/** A 206 answer's "Content-Range: bytes a-b/c": the first byte a and the whole length c; -1 for a part
    that cannot be read (c is "*" when the server does not know it). */
struct ContentRange
{
    juce::int64 first = -1;
    juce::int64 total = -1;
};

ContentRange contentRangeOf (const HttpDownloadStream& stream)
{
    const auto range = stream.header ("Content-Range").trim();

    if (! range.startsWithIgnoreCase ("bytes "))
        return {};

    const auto span = range.substring (6);
    return {wholeNumberOf (span.upToFirstOccurrenceOf ("-", false, false)),
            wholeNumberOf (span.fromLastOccurrenceOf ("/", false, false))};
}

/** The whole file's length as the answer states it: a range answer's total, else the bytes before the body
    and the body's declared length; -1 when the answer does not say. */
juce::int64 statedTotalOf (const HttpDownloadStream& stream, juce::int64 existing)
{
    if (stream.statusCode() == 206)
        if (const auto total = contentRangeOf (stream).total; total >= 0)
            return total;

    const auto length = stream.contentLength();
    return length >= 0 ? existing + length : -1;
}

juce::String lengthText (juce::int64 bytes)
{
    return bytes >= 0 ? juce::String (bytes) + " bytes" : juce::String ("no length");
}

juce::int64 nowMs()
{
    return (juce::int64) juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
ContentDownloader::ContentDownloader()
    : ContentDownloader (Timeouts{})
{
}

ContentDownloader::ContentDownloader (Timeouts t, juce::int64 ceiling)
    : juce::Thread (downloaderThreadName)
    , timeouts (t)
    , sizeCeiling (ceiling)
{
}

ContentDownloader::~ContentDownloader()
{
    alive.reset();
    signalThreadShouldExit();
    stopThread (stopWaitMs);

    const juce::ScopedLock guard (lock);
    jobs.clear();
}

void ContentDownloader::setCallbacks (FileFinished onFileFinished, BatchFailed onBatchFailed,
                                      BatchFinished onBatchFinished)
{
    JUCE_ASSERT_MESSAGE_THREAD

    fileFinished = std::move (onFileFinished);
    batchFailed = std::move (onBatchFailed);
    batchFinished = std::move (onBatchFinished);
}

void ContentDownloader::start (std::vector<DownloadJob> newJobs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    {
        const juce::ScopedLock guard (lock);

        if (status.busy)
            return;
    }

    if (isThreadRunning() && ! waitForThreadToExit (previousThreadWaitMs))
        return;

    discard = false;

    {
        const juce::ScopedLock guard (lock);
        jobs = std::move (newJobs);
        std::stable_sort (jobs.begin(), jobs.end(),
                          [] (const DownloadJob& a, const DownloadJob& b)
                          { return a.sizeBytes < b.sizeBytes; });
        status = Status{};
        status.busy = true;
        status.filesTotal = (int) jobs.size();
    }

    startThread();
}

ContentDownloader::Status ContentDownloader::snapshot() const
{
    const juce::ScopedLock guard (lock);
    return status;
}

void ContentDownloader::requestStop (bool discardPartial)
{
    discard = discardPartial;
    signalThreadShouldExit();
}

void ContentDownloader::post (std::function<void (ContentDownloader&)> event)
{
    // The downloader is destroyed on the message thread, so the check on arrival cannot race it.
    juce::MessageManager::callAsync (
        [liveness = liveness, this, event = std::move (event)]
        {
            if (liveness.lock() != nullptr)
                event (*this);
        });
}

void ContentDownloader::publishBytes (juce::int64 bytesDone)
{
    const juce::ScopedLock guard (lock);
    status.bytesDone = bytesDone;
}

//==============================================================================
void ContentDownloader::run()
{
    for (;;)
    {
        DownloadJob job;

        {
            const juce::ScopedLock guard (lock);

            if (jobs.empty() || stopRequested())
                break;

            job = jobs.front();
            status.currentProductId = job.productId;
            status.currentLabel = job.label;
            status.bytesDone = 0;
            status.totalBytes =
                job.sizeBytes > 0 ? job.sizeBytes : (job.sizeHint > 0 ? job.sizeHint : job.minBytes);
            status.speed = 0.0;
            status.secondsLeft = -1;
        }

        Outcome outcome;
        bool finished = false;

        if (! isPlainFileName (job.fileName))
        {
            // A name from outside that is a path could write anywhere; nothing is created for it.
            log ("[Content] " + job.itemId + ": refused a file name that is not a plain name");
            outcome = {false, Failure::disk, "Couldn't write to " + partialPathText (job)};
        }
        else
        {
            job.targetDir.createDirectory();

            // Whoever comes second to a file the other program is downloading waits for it, and then
            // normally finds it complete. The lock goes when this job ends, however it ends.
            const auto otherPrograms = waitForOtherPrograms (job);

            if (stopRequested())
                outcome = {false, Failure::cancelled, cancelledText};
            else if (isCompleteOnDisk (job))
                finished = true;
            else
            {
                outcome = transfer (job);

                if (! outcome.ok && outcome.said416)
                {
                    const auto partial = partialFileOf (job);

                    if (job.sha256.isNotEmpty() && partial.existsAsFile() &&
                        finalise (job, partial.getSize(), std::nullopt).ok)
                    {
                        log ("[Content] " + job.itemId +
                             ": server said 416 but the local .part passed its integrity gate - installed "
                             "without re-downloading");
                        outcome = {true};
                    }
                    else
                    {
                        log (
                            "[Content] " + job.itemId +
                            ": server said 416 for our resume offset - wiping the stale .part and restarting "
                            "once from zero");
                        deletePartial (job);
                        outcome = transfer (job);
                    }
                }

                finished = outcome.ok;
            }
        }

        if (! finished)
        {
            const auto stopped = stopRequested();

            if (stopped && discard)
            {
                const auto partial = partialFileOf (job);
                const auto existed = isPlainFileName (job.fileName) && partial.existsAsFile();
                const auto deleted = existed && deletePartial (job);
                log ("[Content] " + job.itemId + ": cancelled - partial file " +
                     (! existed ? "was not there" : (deleted ? "deleted" : "could NOT be deleted")));
            }

            const juce::ScopedLock guard (lock);
            status.busy = false;
            status.failed = ! stopped;
            status.lastError = outcome.error;
            status.lastFailure = stopped ? Failure::cancelled : outcome.kind;

            if (status.failed)
                post (
                    [message = outcome.error] (ContentDownloader& d)
                    {
                        if (d.batchFailed != nullptr)
                            d.batchFailed (message);
                    });

            return;
        }

        const juce::ScopedLock guard (lock);

        if (! jobs.empty())
            jobs.erase (jobs.begin());

        ++status.filesDone;
        post (
            [productId = job.productId, itemId = job.itemId] (ContentDownloader& d)
            {
                if (d.fileFinished != nullptr)
                    d.fileFinished (productId, itemId);
            });
    }

    const juce::ScopedLock guard (lock);
    status.busy = false;

    if (jobs.empty() && ! status.failed)
        post (
            [] (ContentDownloader& d)
            {
                if (d.batchFinished != nullptr)
                    d.batchFinished();
            });
}

//==============================================================================
std::unique_ptr<platform::FileLock> ContentDownloader::waitForOtherPrograms (const DownloadJob& job)
{
    constexpr int retryMs = 100;
    std::unique_ptr<platform::FileLock> held;
    bool said = false;

    for (;;)
    {
        const auto outcome = platform::FileLock::tryAcquire (lockFileOf (job), held);

        // A folder where no lock file can be made gets no protection, but the download is not refused
        // for it: writing the partial file will tell whether the folder is usable at all.
        if (outcome != platform::FileLock::Outcome::heldElsewhere || stopRequested())
            break;

        if (! said)
        {
            said = true;
            log ("[Content] " + job.itemId + ": another program is downloading " + job.fileName +
                 " - waiting for it");
            const juce::ScopedLock guard (lock);
            status.waitingForOtherProgram = true;
        }

        wait (retryMs);
    }

    if (said)
    {
        const juce::ScopedLock guard (lock);
        status.waitingForOtherProgram = false;
    }

    return held;
}

ContentDownloader::Outcome ContentDownloader::transfer (const DownloadJob& job)
{
    const auto partial = partialFileOf (job);
    auto existing = partial.existsAsFile() ? partial.getSize() : (juce::int64) 0;

    if (job.sizeBytes > 0 && existing > job.sizeBytes)
    {
        deletePartial (job);
        existing = 0;
    }

    publishBytes (existing);

    if (job.sizeBytes > 0 && existing == job.sizeBytes)
        return finalise (job, existing, std::nullopt);

    return receive (job, existing, true);
}

ContentDownloader::Outcome ContentDownloader::receive (const DownloadJob& job, juce::int64 existing,
                                                       bool mayRestart)
{
    const auto partial = partialFileOf (job);
    const auto origin = existing > 0 ? keptOrigin (job) : PartialOrigin{};
    const auto& validator = origin.validator;

    HttpDownloadStream::Options options;
    options.url = job.url.trim();
    options.connectionTimeoutMs = timeouts.connectionMs;
    options.stallSeconds = timeouts.stallSeconds;
    options.maxRedirects = 5;
    options.trustedCertificate = timeouts.trustedCertificate;
    options.shouldStop = [this] { return stopRequested(); };
    options.maxBytesPerSecond = [this] { return speedLimit.load(); };

    if (existing > 0)
    {
        options.headers.add ("Range: bytes=" + juce::String (existing) + "-");

        if (validator.isNotEmpty())
            options.headers.add ("If-Range: " + validator);
    }

    // The digest is computed as the bytes go to disk; a resumed file starts hashing what it already has
    // before the request, alongside it.
    std::unique_ptr<PipelinedSha256> hasher;

    if (job.sha256.isNotEmpty() && existing > 0)
        hasher = std::make_unique<PipelinedSha256> (partial, existing);

    // The hashing thread lets go of the partial before it is deleted (a system may refuse to delete an open
    // file).
    auto discardPartial = [&]
    {
        hasher.reset();
        deletePartial (job);
    };

    HttpDownloadStream stream (options);

    if (! stream.open())
    {
        if (stream.wasStopped())
            return {false, Failure::cancelled, cancelledText};

        if (stream.redirectRefused())
        {
            log ("[Content] " + job.itemId + ": a redirect to a plain http address was refused");
            return {false, Failure::refused, redirectRefusedText};
        }

        log ("[Content] " + job.itemId + ": no answer from the download server (" + stream.failureText() +
             ")");
        return {false, Failure::unreachable, unreachableText};
    }

    const auto httpStatus = stream.statusCode();

    if (httpStatus == 416)
        return {false, Failure::refused, serverSaid (416), true};

    auto restartFromZero = [&] (const juce::String& why) -> Outcome
    {
        log ("[Content] " + job.itemId + ": " + why + " - restarting from zero");
        discardPartial();
        publishBytes (0);
        return mayRestart ? receive (job, 0, false) : Outcome{false, Failure::interrupted, interruptedText};
    };

    if (existing > 0 && httpStatus == 200)
    {
        // The server ignored the range, or If-Range found the file changed: the body is the whole (new)
        // file, never a continuation of our bytes.
        discardPartial();
        existing = 0;
        publishBytes (0);
    }
    else if (stream.redirectRefused())
    {
        log ("[Content] " + job.itemId + ": a redirect to a plain http address was refused");
        return {false, Failure::refused, redirectRefusedText};
    }
    else if (httpStatus < 200 || httpStatus >= 300)
        return {false, Failure::refused, serverSaid (httpStatus)};
    else if (httpStatus == 206)
    {
        // A continuation that starts elsewhere, or of another version, would splice two files.
        if (contentRangeOf (stream).first != existing)
            return restartFromZero ("the server's range answer does not continue our .part");

        const auto answered = validatorOf (stream);

        if (validator.isNotEmpty() && answered.isNotEmpty() && answered != validator)
            return restartFromZero ("the file changed on the server since our .part began");

        // Without a validator the length is what tells two versions apart; an answer that does not state it
        // cannot vouch for the continuation either.
        const auto total = statedTotalOf (stream, existing);

        if (origin.totalBytes > 0 && total != origin.totalBytes)
            return restartFromZero ("the server now says " + lengthText (total) +
                                    " for the file, our .part began with " + lengthText (origin.totalBytes));
    }

    // A body larger than the file may be is refused before any of it is written; the partial belongs to a
    // file other than the one the server now sends, so it is dropped.
    const auto limit = sizeLimitOf (job, sizeCeiling);

    if (const auto total = statedTotalOf (stream, existing); total > limit)
    {
        log ("[Content] " + job.itemId + ": the server says the file has " + lengthText (total) +
             ", more than the " + lengthText (limit) + " it may have - .part dropped");
        discardPartial();
        return {false, Failure::tooLarge, tooLargeText (job, limit)};
    }

    const auto length = stream.contentLength();
    const auto expectedTotal = length > 0 ? existing + length : (juce::int64) 0;

    if (existing == 0)
        keepOrigin (job, {validatorOf (stream), length >= 0 ? length : (juce::int64) -1});

    if (job.sizeBytes <= 0 && expectedTotal > 0)
    {
        const juce::ScopedLock guard (lock);
        status.totalBytes = expectedTotal;
    }

    auto out = std::make_unique<platform::SequentialFileWriter> (partial, existing);

    if (! out->isOpen())
        return {false, Failure::disk, "Couldn't write to " + partial.getFullPathName()};

    log ("[Content] " + job.itemId + " " +
         (existing > 0 ? "resuming at " + sizeText (existing) : juce::String ("starting")) + " (http " +
         juce::String (httpStatus) + ")");

    if (stopRequested())
        return {false, Failure::cancelled, cancelledText};

    std::vector<char> buffer ((size_t) chunkBytes);

    if (job.sha256.isNotEmpty() && existing == 0)
        hasher = std::make_unique<PipelinedSha256> (partial, 0);

    const auto total = job.sizeBytes > 0 ? job.sizeBytes : expectedTotal;
    auto bytesDone = existing;
    DownloadMeter meter;
    meter.begin (nowMs(), bytesDone);

    for (;;)
    {
        const auto got = stream.read (buffer.data(), chunkBytes);

        if (got < 0)
        {
            if (stopRequested())
                return {false, Failure::cancelled, cancelledText};

            log ("[Content] " + job.itemId + ": connection broke at " + sizeText (bytesDone) + " (" +
                 stream.failureText() + ")");
            return {false, Failure::interrupted, interruptedText};
        }

        if (got == 0)
        {
            if (! out->finish())
                return {false, Failure::disk, diskFailedText};

            break;
        }

        // A body that runs past what the file may have (no length announced, or more than announced) is
        // stopped before the excess reaches the disk.
        if (bytesDone + got > limit)
        {
            log ("[Content] " + job.itemId + ": the body ran past the " + lengthText (limit) +
                 " this file may have - stopped, .part dropped");
            out.reset();
            discardPartial();
            return {false, Failure::tooLarge, tooLargeText (job, limit)};
        }

        if (! out->write (buffer.data(), (size_t) got))
            return {false, Failure::disk, diskFailedText};

        bytesDone += got;

        if (hasher != nullptr)
            hasher->writtenUpTo (bytesDone);

        if (meter.update (nowMs(), bytesDone, total))
        {
            const juce::ScopedLock guard (lock);
            status.bytesDone = bytesDone;
            status.speed = meter.speed();
            status.secondsLeft = meter.secondsLeft();
        }
        else
            publishBytes (bytesDone);

        if (stopRequested())
            return {false, Failure::cancelled, cancelledText};
    }

    if (job.sizeBytes <= 0 && expectedTotal > 0 && bytesDone != expectedTotal)
        return {false, Failure::incomplete,
                "Download incomplete (" + juce::String (bytesDone) + " of " + juce::String (expectedTotal) +
                    " bytes). Retry to resume."};

    std::optional<juce::String> digest;

    if (hasher != nullptr)
        digest = hasher->finishHex();

    return finalise (job, bytesDone, digest);
}

ContentDownloader::Outcome ContentDownloader::finalise (const DownloadJob& job, juce::int64 bytes,
                                                        const std::optional<juce::String>& digest)
{
    const auto partial = partialFileOf (job);
    const auto onDisk = partial.existsAsFile() ? partial.getSize() : (juce::int64) -1;

    if (job.sizeBytes > 0 && (onDisk != job.sizeBytes || bytes != job.sizeBytes))
        return {false, Failure::incomplete, incompleteText (bytes, job.sizeBytes)};

    // Without a known size, a file shorter than the least it may have is not a finished download either.
    const auto least = juce::jmax ((juce::int64) 1, job.minBytes);

    if (job.sizeBytes <= 0 && onDisk < least)
        return {false, Failure::incomplete, incompleteText (juce::jmax ((juce::int64) 0, onDisk), least)};

    if (job.sha256.isNotEmpty())
    {
        const auto got =
            (digest.has_value() && bytes == onDisk) ? digest : platform::sha256HexOfFile (partial);

        if (! got.has_value() || ! got->equalsIgnoreCase (job.sha256.trim()))
        {
            deletePartial (job);
            log ("[Content] " + job.itemId + " sha256 mismatch: got " + got.value_or ("<could not compute>") +
                 " want " + job.sha256);
            return {false, Failure::integrity, integrityText};
        }
    }

    if (! platform::renameOver (partial, finalFileOf (job)))
        return {false, Failure::disk,
                "Couldn't finalise " + job.fileName + ". Close the plugin (or your DAW) and retry."};

    validatorFileOf (job).deleteFile();
    log ("[Content] " + job.itemId + " ready (" + sizeText (onDisk) + ")");
    return {true};
}
} // namespace hub
