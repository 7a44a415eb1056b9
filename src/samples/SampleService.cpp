/*
 * Fetches pack members and previews for the sample browser on worker threads. getSample puts a
 * member into the library folder, trying a copy already heard, then the pack archive on disk, then
 * the remote archive. listenSample finds something to play: the library file, a cached heard copy
 * or a cached render; failing those, it fetches the store render and falls back to the archive
 * into the previews cache. Both are called on the message thread, gather concurrent requests for
 * one key in waitingGets or waitingListens, run a single job on the Pool and post the result to
 * finishGet or finishListen, which answer every waiting completion. After each store, keepCeiling
 * holds the previews folder under a byte limit, sparing the file set by setFileInUse.
 */
#include "samples/SampleService.h"

#include "samples/SampleErrors.h"

#include "core/FolderJoin.h"
#include "core/HubConfig.h"
#include "core/LogRedaction.h"
#include "samples/ArchiveHttp.h"
#include "samples/SampleLibrary.h"

#include <condition_variable>

namespace hub::samples
{
namespace
{
// Texts handed to completions: the first for rows with no file, the second when a get fails
// without an error of its own, the third when a render gets no response.
const char* const storePreviewText = "This row is a store preview, not a file in the pack.";
const char* const notDownloadedText = "This sample could not be downloaded.";
const char* const notPlayedText = "This sample could not be played. Check your connection.";
// Connection timeout for a store render request, in milliseconds.
constexpr int renderTimeoutMs = 25000;
constexpr int poolSize = 3;
// Total time the pool's destructor shares across every worker's stopThread call, not a time per
// worker.
constexpr int poolStopMs = 4000;

juce::uint32 nowMs()
{
    return juce::Time::getMillisecondCounter();
}
// The subtraction is unsigned, so a wrap-around of the millisecond counter still gives the right
// elapsed time for short spans.
int since (juce::uint32 start)
{
    return (int) (nowMs() - start);
}

juce::String fileNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

/** The last segment of an address's path, without its query or fragment (which may carry a signature). */
juce::String addressFileName (const juce::String& address)
{
    const auto path =
        address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    return juce::URL::removeEscapeChars (fileNameOf (path));
}

juce::String extensionOf (const juce::String& fileName)
{
    // A name without a dot gives empty text; "a.WAV " gives "wav" and "archive." gives empty text.
    return fileName.containsChar ('.')
               ? fileName.fromLastOccurrenceOf (".", false, false).toLowerCase().trim()
               : juce::String();
}

// Key used by waitingGets and states: the pack id lower-cased and the member path as given, so
// "Kit" and "kit" share a key while paths that differ in case do not.
juce::String getKey (const juce::String& packId, const juce::String& path)
{
    return packId.toLowerCase() + "/" + path;
}

juce::String listenKey (const Row& row)
{
    // A row with a file is keyed by pack and path, so rows naming the same member share one
    // listen; a row without a file is keyed by its id.
    return "play|" + (row.file.isNotEmpty() ? row.pack.toLowerCase() + "/" + row.file : row.id);
}

juce::File temporaryBeside (const juce::File& target)
{
    // A hidden name with a fresh UUID beside the target. The leading dot keeps keepCeiling and
    // findCached from counting or serving it, and the UUID keeps concurrent writes to one target
    // apart.
    return target.getSiblingFile ("." + juce::Uuid().toDashedString() + ".part");
}

// Makes what produce hands on the target's contents: a temporary file beside it, then a rename, so no
// reader ever sees a partial file and a member refused halfway leaves nothing behind. The bytes go to the
// disk as they come, never gathered in memory. Errors are the texts the log shows; a failing producer's own.
bool writeThroughTemporary (const juce::File& target, const SampleService::Producer& produce,
                            juce::String& error, const juce::String& openOrWriteError,
                            const juce::String& renameError, juce::int64* bytesWritten = nullptr)
{
    const auto temporary = temporaryBeside (target);
    bool produced = false, writeFailed = false;
    juce::int64 count = 0;

    {
        // The stream buffers 16384 bytes; the scope closes it before the rename.
        juce::FileOutputStream out (temporary, 16384);
        writeFailed = ! out.openedOk();

        // The producer runs only when the stream opened. Its sink returns false on the first
        // failed write, so the producer can stop early.
        if (! writeFailed)
            produced = produce (
                [&] (const uint8_t* data, size_t n)
                {
                    writeFailed = ! out.write (data, n);
                    count += (juce::int64) n;
                    return ! writeFailed;
                },
                error);

        // Checking the status after the flush catches a buffered write that fails only at flush
        // time.
        out.flush();
        writeFailed = writeFailed || ! out.getStatus().wasOk();
    }

    if (writeFailed || ! produced)
    {
        temporary.deleteFile();

        // A write failure's text replaces whatever the producer set; a producer's own failure
        // keeps its error.
        if (writeFailed)
            error = openOrWriteError;

        return false;
    }

    if (bytesWritten != nullptr)
        *bytesWritten = count;

    // The old target is removed first so the move can take its place; if the move then fails,
    // neither the target nor the temporary remains.
    target.deleteFile();

    if (! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        error = renameError;
        return false;
    }

    return true;
}

// Replaces path and shell characters with '-', trims, then turns a leading dot or tilde into '-'.
// Only the first character is rewritten, so "~/x" becomes "--x" and "..a" becomes "-.a". Empty,
// all-dot or all-dash results give a fixed default name.
juce::String safeName (const juce::String& text)
{
    auto name = text;

    for (auto* c = "/\\?%*|\"<>:"; *c != 0; ++c)
        name = name.replaceCharacter ((juce::juce_wchar) *c, '-');

    name = name.trim();

    // Names starting with a dot are the cache's temporary files, never counted against the ceiling; a
    // leading "~" reads as the home folder to a shell.
    while ((name.startsWithChar ('.') && ! name.containsOnly (".")) || name.startsWithChar ('~'))
        name = "-" + name.substring (1);

    return name.isEmpty() || name.containsOnly (".") || name.containsOnly ("-") ? juce::String ("ombrix-pack")
                                                                                : name;
}
} // namespace

//==============================================================================
/** Three named workers over one queue. Stopping drops what is queued and waits for what runs. */
class SampleService::Pool final
{
public:
    // Each worker starts at once and waits in next until a job or the stop arrives.
    Pool()
    {
        for (int i = 0; i < poolSize; ++i)
        {
            workers.push_back (std::make_unique<Worker> (*this));
            workers.back()->startThread();
        }
    }

    // The queue is cleared and stopping is set under the lock before the wake, so no worker takes
    // another job. Running jobs may finish within one shared deadline, poolStopMs from now, and
    // each stopThread gets at least 1 ms.
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            queue.clear();
            stopping = true;
        }

        wake.notify_all();
        const auto deadline = nowMs() + (juce::uint32) poolStopMs;

        for (auto& worker : workers)
            worker->stopThread (juce::jmax (1, (int) (deadline - nowMs())));
    }

    // Jobs run in the order added, on whichever worker wakes.
    void add (std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            queue.push_back (std::move (job));
        }

        wake.notify_one();
    }

private:
    class Worker final : public juce::Thread
    {
    public:
        explicit Worker (Pool& p)
            : juce::Thread ("Ombrix samples")
            , pool (p)
        {
        }

        void run() override
        {
            // The loop ends, and with it the thread, when next returns an empty function.
            while (auto job = pool.next (*this))
                job();
        }

        Pool& pool;
    };

    // Waits for a stop, a job or this thread's exit request. It returns an empty function on stop,
    // or when woken with an empty queue.
    std::function<void()> next (Worker& worker)
    {
        std::unique_lock<std::mutex> guard (lock);
        wake.wait (guard, [&] { return stopping || ! queue.empty() || worker.threadShouldExit(); });

        if (stopping || queue.empty())
            return {};

        auto job = std::move (queue.front());
        queue.pop_front();
        return job;
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::vector<std::unique_ptr<Worker>> workers;
};

// Result of one job. file is checked for existence by the finish methods, wire marks a member
// fetched from the remote archive, and door names the route taken for the logs, "?" until one is
// chosen.
struct SampleService::Outcome
{
    juce::File file;
    juce::String error;
    bool wire = false;
    juce::String door{"?"};
};

//==============================================================================
SampleService::SampleService()
    : SampleService (Options{})
{
}

// An archive in the options is used by reference in place of the shared RemoteArchive; a
// default-constructed previewsFolder selects the support-folder path.
SampleService::SampleService (Options options)
    : archive (options.archive != nullptr ? *options.archive : RemoteArchive::shared())
    , ceiling (options.previewsCeiling)
    , previews (options.previewsFolder != juce::File()
                    ? options.previewsFolder
                    : HubConfig::supportFolder().getChildFile ("HubCache").getChildFile ("previews"))
    , pool (std::make_unique<Pool>())
{
}

SampleService::~SampleService()
{
    // The alive flag goes with the object; the pool is stopped first so no job outlives what it reads.
    pool.reset();
}

// 64-bit FNV-1a over the low 8 bits of each code point, not over UTF-8 bytes; empty text gives the
// offset basis.
juce::uint64 SampleService::fnv1a (const juce::String& text)
{
    juce::uint64 hash = 0xcbf29ce484222325ull;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        hash ^= (juce::uint64) (p.getAndAdvance() & 0xFF);
        hash *= 0x100000001b3ull;
    }

    return hash;
}

// For example, pack "Kit" and path "drums/Kick.WAV" give "kit-", the path's hash in hex padded to
// 16 digits, then ".wav". The hash is of the path as given, so paths differing in case get
// different names.
juce::String SampleService::heardCopyName (const juce::String& packId, const juce::String& path)
{
    const auto extension = extensionOf (fileNameOf (path));
    return safeName (packId.toLowerCase()) + "-" +
           juce::String::toHexString ((juce::int64) fnv1a (path)).paddedLeft ('0', 16) +
           (extension.isNotEmpty() ? "." + safeName (extension) : juce::String());
}

juce::String SampleService::renderCopyName (const juce::String& previewUrl)
{
    // Keyed by the whole address: renders of different rows often share their last segment
    // ("/a/preview.wav", "/b/preview.wav"), and one must never be played for the other.
    const auto extension = extensionOf (addressFileName (previewUrl));
    return "render-" + juce::String::toHexString ((juce::int64) fnv1a (previewUrl)).paddedLeft ('0', 16) +
           (extension.isNotEmpty() ? "." + safeName (extension) : juce::String());
}

juce::File SampleService::memberTarget (const juce::File& packFolder, const juce::String& path)
{
    return library::memberFileIn (packFolder, path);
}

// Deletes the oldest-modified files first until the total fits. Dot-named files are neither
// counted nor deleted, and the in-use file and any file that fails to delete are skipped with
// their size still counted. For example, with a 100 MB ceiling and files of 60, 50 and 30 MB from
// oldest, deleting the 60 MB leaves 80 MB and stops.
void SampleService::keepCeiling (const juce::File& folder, juce::int64 ceilingBytes, const juce::File& inUse)
{
    struct Cached
    {
        juce::File file;
        juce::int64 size;
        juce::int64 modified;
    };

    std::vector<Cached> files;
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();

        if (file.getFileName().startsWithChar ('.'))
            continue;

        files.push_back ({file, entry.getFileSize(), entry.getModificationTime().toMilliseconds()});
        total += entry.getFileSize();
    }

    if (total <= ceilingBytes)
        return;

    std::sort (files.begin(), files.end(),
               [] (const Cached& a, const Cached& b) { return a.modified < b.modified; });
    int count = 0;
    juce::int64 deleted = 0;

    for (const auto& cached : files)
    {
        if (total <= ceilingBytes)
            break;

        if (cached.file == inUse || ! cached.file.deleteFile())
            continue;

        total -= cached.size;
        deleted += cached.size;
        ++count;
    }

    // The MB figure is whole mebibytes, rounded down.
    if (count > 0)
        logRedacted ("[Previews] tavan asildi: " + juce::String (count) + " dosya silindi, " +
                     juce::String (deleted / 1048576) + " MB");
}

// A hit gets its modification time refreshed, so keepCeiling's oldest-first order acts as least
// recently used. Dot names and names fileInside refuses give an empty File.
juce::File SampleService::findCached (const juce::String& name) const
{
    const auto file = fileInside (previews, name);

    if (name.startsWithChar ('.') || file == juce::File() || ! file.existsAsFile())
        return {};

    file.setLastModificationTime (juce::Time::getCurrentTime());
    return file;
}

// Wraps the whole byte string as a producer that writes it in one sink call.
bool SampleService::storeCached (const std::string& bytes, const juce::String& name,
                                 juce::String& error) const
{
    return storeCached ([&bytes] (const zip::ByteSink& sink, juce::String&)
                        { return sink ((const uint8_t*) bytes.data(), bytes.size()); },
                        name, error);
}

// The write runs on the caller's thread; only the ceiling pass takes providerLock, so fileInUse
// cannot change during the pass.
bool SampleService::storeCached (const Producer& produce, const juce::String& name, juce::String& error) const
{
    if (! previews.createDirectory().wasOk())
    {
        error = "onizleme klasoru olusturulamadi";
        return false;
    }

    const auto target = fileInside (previews, name);

    if (target == juce::File())
    {
        error = "onizleme adi gecersiz";
        return false;
    }

    if (! writeThroughTemporary (target, produce, error, "onizleme yazilamadi", "onizleme yerine konamadi"))
        return false;

    std::lock_guard<std::mutex> guard (providerLock);
    keepCeiling (previews, ceiling, fileInUse);
    return true;
}

// Moves a temporary the caller has already written into the cache under name, replacing any file
// with that name, then enforces the ceiling. Unlike storeCached, it relies on the folder already
// existing.
bool SampleService::adoptCached (const juce::File& temporary, const juce::String& name,
                                 juce::String& error) const
{
    const auto target = fileInside (previews, name);

    if (target == juce::File())
    {
        error = "onizleme adi gecersiz";
        return false;
    }

    target.deleteFile();

    // After a failed move the temporary is left for the caller to delete.
    if (! temporary.moveFileTo (target))
    {
        error = "onizleme yerine konamadi";
        return false;
    }

    std::lock_guard<std::mutex> guard (providerLock);
    keepCeiling (previews, ceiling, fileInUse);
    return true;
}

// Set on the message thread and read by keepCeiling on worker threads, hence the lock.
void SampleService::setFileInUse (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::lock_guard<std::mutex> guard (providerLock);
    fileInUse = file;
}

void SampleService::setAccessProvider (AccessProvider newProvider)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::lock_guard<std::mutex> guard (providerLock);
    provider = std::move (newProvider);
}

// The provider runs under providerLock, so it must not call anything that takes that mutex again;
// without a provider the result is a default PackAccess.
PackAccess SampleService::accessOf (const juce::String& packId)
{
    std::lock_guard<std::mutex> guard (providerLock);
    return provider ? provider (packId) : PackAccess{};
}

// A copy of this member's entry: busy with its progress while a get runs, failed with a
// person-facing error after a failed get, and absent once a get succeeds or the failure is
// cleared.
std::optional<FetchState> SampleService::fetchState (const juce::String& packId,
                                                     const juce::String& path) const
{
    const auto found = states.find (getKey (packId, path));
    return found == states.end() ? std::nullopt : std::optional<FetchState> (found->second);
}

bool SampleService::isBusy (const juce::String& packId, const juce::String& path) const
{
    const auto state = fetchState (packId, path);
    return state.has_value() && state->state == FetchState::busy;
}

// Only a failed entry is dropped; a busy one stays so that a running get keeps reporting.
void SampleService::clearFailure (const juce::String& packId, const juce::String& path)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto found = states.find (getKey (packId, path));

    if (found != states.end() && found->second.state == FetchState::failed)
        states.erase (found);
}

//==============================================================================
void SampleService::getSample (const Row& row, Completion completion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (row.file.isEmpty())
    {
        completion ({}, storePreviewText);
        return;
    }

    const auto click = nowMs();
    const auto packFolder = library::packFolder (row.pack);
    const auto target = memberTarget (packFolder, row.file);

    // An empty File from memberTarget means the path does not map to a file inside the pack
    // folder.
    if (target == juce::File())
    {
        logRedacted ("[SampleFetch] " + row.pack + "/" + row.file + ": alinamadi: dosya adi gecersiz");
        completion ({}, sampleErrorForPerson ("dosya adi gecersiz: " + row.file));
        return;
    }

    if (target.existsAsFile())
    {
        logRedacted ("[Get] " + row.pack + " / " + fileNameOf (row.file) +
                     ": door=library 0 ms (zaten kutuphanede)");
        completion (target, {});
        return;
    }

    // Requests for a member already being fetched queue behind the first one, which alone starts a
    // job; finishGet answers them all with the same result.
    const auto key = getKey (row.pack, row.file);
    auto& waiting = waitingGets[key];
    waiting.push_back (std::move (completion));

    if (waiting.size() > 1)
        return;

    // Replaces any earlier failure with a fresh entry; progress posts update it only while its
    // state is busy.
    states[key] = FetchState{};
    // Gathered on the message thread so the job reads copies: the provider's access, the heard
    // copy's path and the on-disk archive, if any. The liveness handle lets posted calls tell
    // whether the service still exists.
    const auto access = accessOf (row.pack);
    const auto heard = fileInside (previews, heardCopyName (row.pack, row.file));
    const auto localArchive = library::localPackArchive (row.pack);
    auto* remote = &archive;
    auto liveness = alive.handle();
    ++startedJobs;

    pool->add (
        [=]
        {
            const auto start = nowMs();
            // Queue time runs from the click to a worker picking up the job.
            const auto queueMs = (int) (start - click);
            const auto name = fileNameOf (row.file);
            Outcome outcome;

            // Posts to the message thread and runs the call only while the alive handle still
            // locks, so posts arriving after destruction do nothing.
            const auto post = [liveness] (std::function<void()> call)
            {
                juce::MessageManager::callAsync (
                    [liveness, call = std::move (call)]
                    {
                        if (liveness.lock() != nullptr)
                            call();
                    });
            };

            // outcome is copied when finish is called, so every field must be set before the call.
            const auto finish = [&]
            { post ([this, key, row, click, outcome] { finishGet (key, row, click, outcome); }); };

            // Creates the target's folders and writes through a temporary; on failure it removes
            // the folders this call created.
            const auto writeTarget =
                [&] (const Producer& produce, juce::String& error, juce::int64* bytesWritten = nullptr)
            {
                const auto folder = target.getParentDirectory();
                juce::File firstMissing;

                // Finds the highest missing ancestor before creating anything. For example, if
                // only "Packs" exists and folder is "Packs/kit/drums", firstMissing ends as
                // "Packs/kit".
                for (auto f = folder; ! f.isDirectory() && f != f.getParentDirectory();
                     f = f.getParentDirectory())
                    firstMissing = f;

                if (! folder.createDirectory().wasOk())
                {
                    error = "klasor olusturulamadi: " + folder.getFullPathName();
                    return false;
                }

                const auto written =
                    writeThroughTemporary (target, produce, error, "dosya yazilamadi: " + name,
                                           "dosya yerine konamadi: " + name, bytesWritten);

                // The folders are made before the member's first byte arrives; a member that never arrived
                // leaves none of them behind (a folder another sample has meanwhile filled stays).
                for (auto f = folder; ! written && firstMissing != juce::File() && f.deleteFile();
                     f = f.getParentDirectory())
                    if (f == firstMissing)
                        break;

                return written;
            };

            // heard-cache
            if (heard.existsAsFile())
            {
                // The heard copy from an earlier listen is copied, not moved, so it stays in the
                // previews cache; copying to a temporary and renaming keeps the target whole.
                const auto temporary = temporaryBeside (target);

                // The comma expression deletes any old target just before the move; a failure at
                // any step falls through to the disk archive.
                if (target.getParentDirectory().createDirectory().wasOk() && heard.copyFileTo (temporary) &&
                    (target.deleteFile(), temporary.moveFileTo (target)))
                {
                    logRedacted ("[SampleFetch] " + row.pack + " / " + name +
                                 ": dinlenen kopyadan alindi, tel yok");
                    outcome.file = target;
                    outcome.door = "heard-cache";
                    finish();
                    return;
                }

                temporary.deleteFile();
                logRedacted ("[SampleFetch] dinlenen kopya kullanilamadi");
            }

            // archive-disk
            if (localArchive != juce::File())
            {
                std::vector<ArchiveEntry> entries;
                const auto wanted = row.file.toStdString();

                // A directory that cannot be read, or that lacks the member's exact path, leaves
                // its error in outcome.error and falls through to the wire, whose own error may
                // replace it.
                if (RemoteArchive::readLocalDirectory (localArchive, entries, outcome.error))
                {
                    const auto found =
                        std::find_if (entries.begin(), entries.end(),
                                      [&] (const ArchiveEntry& e) { return e.name == wanted; });
                    // fromArchive dereferences found, so it is used only after the end check
                    // below.
                    const auto fromArchive = [&] (const zip::ByteSink& sink, juce::String& error)
                    { return RemoteArchive::readLocalEntry (localArchive, *found, sink, error); };

                    if (found == entries.end())
                        outcome.error = row.file + " pack arsivinde yok";
                    else if (writeTarget (fromArchive, outcome.error))
                    {
                        outcome.file = target;
                        outcome.door = "archive-disk";
                        logRedacted ("[SampleFetch] " + row.pack + " / " + name + ": arsivden " +
                                     juce::String (since (start)) + " ms'de cikti");
                        finish();
                        return;
                    }
                }
            }

            // archive-wire
            outcome.door = "archive-wire";
            // Filled by fetchEntry for the detailed timing log.
            FetchTimings timings;
            // Progress is posted to the message thread and updates only a busy entry, so a late
            // post cannot bring back a finished entry or change a failed one.
            const auto progress = [post, key, this] (juce::int64 received, juce::int64 expected)
            {
                post (
                    [this, key, received, expected]
                    {
                        const auto found = states.find (key);

                        if (found != states.end() && found->second.state == FetchState::busy)
                        {
                            found->second.received = received;
                            found->second.expected = expected;
                        }
                    });
            };

            // The member is written as it arrives; what is left to time as writing is the flush and rename.
            int wireMs = 0;
            // writeStart is reset when fetchEntry returns, so writeMs in the log measures only the
            // flush and rename after the last byte.
            auto writeStart = nowMs();
            juce::int64 size = 0;
            const auto fromWire = [&] (const zip::ByteSink& sink, juce::String& error)
            {
                const auto fetched =
                    remote->fetchEntry (row.pack, row.file, access, RemoteArchive::Intent::download, sink,
                                        error, progress, &timings);
                // wireMs counts from the job's start, so it includes the earlier heard-copy and
                // disk attempts.
                wireMs = since (start);
                writeStart = nowMs();
                return fetched;
            };

            // On failure outcome.error holds the fetch or write error and wire stays false.
            if (writeTarget (fromWire, outcome.error, &size))
            {
                outcome.file = target;
                outcome.wire = true;
                const auto writeMs = since (writeStart);
                const auto from = [] (bool cached) { return cached ? "(onbellek)" : "(telden)"; };
                logRedacted ("[SampleFetch] " + row.pack + " / " + name + ": " + juce::String (size) +
                             " bayt telden " + juce::String (wireMs) + " ms'de indi");
                logRedacted (
                    "[Get] " + row.pack + " / " + name + ": door=archive-wire, tikdan sonra " +
                    juce::String (since (click)) + " ms | kuyruk " + juce::String (queueMs) + " | dizin " +
                    juce::String (timings.directoryMs) + " " + from (timings.directoryWasCached) +
                    " | imza " + juce::String (timings.addressMs) + " " + from (timings.addressWasCached) +
                    " | baslik " + juce::String (timings.headerMs) + " | el sikisma " +
                    juce::String (timings.connectMs) + " | ilk bayt " + juce::String (timings.firstByteMs) +
                    " | son bayt " + juce::String (timings.lastByteMs) + " | acma " +
                    juce::String (timings.inflateMs) + " | yazma " + juce::String (writeMs) + ", " +
                    juce::String (size) + " bayt");
            }

            // Reached on failure as well; finishGet decides by whether the file exists.
            finish();
        });
}

// Runs on the message thread. The waiting list is removed before any completion runs, so a
// completion that asks for the same member again starts a new fetch. Success is judged only by the
// file existing; a success drops the state entry and a failure stores a failed one.
void SampleService::finishGet (const juce::String& key, const Row& row, juce::uint32 clickMs,
                               const Outcome& outcome)
{
    auto waiting = std::move (waitingGets[key]);
    waitingGets.erase (key);
    const auto ok = outcome.file.existsAsFile();
    // Used when no step reported an error.
    const auto error = outcome.error.isNotEmpty() ? outcome.error : juce::String (notDownloadedText);

    if (ok)
    {
        states.erase (key);
        logRedacted ("[Get] " + row.pack + "/" + row.file + ": satir IN LIBRARY (DRAG), tikdan sonra " +
                     juce::String (since (clickMs)) + " ms, door=" + outcome.door);
    }
    else
    {
        FetchState failed;
        failed.state = FetchState::failed;
        // The state and the completions get the person-facing text; the raw error goes only to the
        // log.
        failed.error = sampleErrorForPerson (error);
        states[key] = failed;
        logRedacted ("[SampleFetch] " + row.pack + "/" + row.file + ": alinamadi: " + error);
    }

    for (auto& completion : waiting)
        completion (ok ? outcome.file : juce::File(), ok ? juce::String() : sampleErrorForPerson (error));
}

//==============================================================================
void SampleService::listenSample (const Row& row, Completion completion)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto start = nowMs();
    const auto key = listenKey (row);
    juce::File hit;
    juce::String door;

    // For archive members the library file comes first, then a heard copy; only after those is a
    // cached render of previewURL tried. findCached also refreshes the age of what it returns.
    if (row.file.isNotEmpty())
    {
        const auto target = memberTarget (library::packFolder (row.pack), row.file);

        if (target.existsAsFile())
            hit = target, door = "library";
        else if (const auto heard = findCached (heardCopyName (row.pack, row.file)); heard.existsAsFile())
            hit = heard, door = "heard-cache";
    }

    if (hit == juce::File() && row.previewURL.isNotEmpty())
        if (const auto render = findCached (renderCopyName (row.previewURL)); render.existsAsFile())
            hit = render, door = "render-cache";

    // Used only in log lines.
    const auto name = row.file.isNotEmpty() ? fileNameOf (row.file) : addressFileName (row.previewURL);

    // A hit answers at once without a job, and nothing is written to the library.
    if (hit != juce::File())
    {
        logRedacted ("[Listen] " + row.pack + " / " + name + ": door=" + door + " " +
                     juce::String (since (start)) + " ms, " + juce::String (hit.getSize()) +
                     " bayt (kutuphaneye yazilmadi)");
        completion (hit, {});
        return;
    }

    // Same gathering as getSample, keyed by listenKey.
    auto& waiting = waitingListens[key];
    waiting.push_back (std::move (completion));

    if (waiting.size() > 1)
        return;

    // Rows without a file need neither access nor a local archive, since the job uses them only
    // for members.
    const auto access = row.file.isNotEmpty() ? accessOf (row.pack) : PackAccess{};
    const auto localArchive = row.file.isNotEmpty() ? library::localPackArchive (row.pack) : juce::File();
    auto* remote = &archive;
    auto liveness = alive.handle();
    ++startedJobs;

    pool->add (
        [=]
        {
            const auto jobStart = nowMs();
            Outcome outcome;
            juce::String renderError, archiveError;
            int renderMs = 0, archiveMs = 0;

            // A render is tried first whenever previewURL is set, even for archive members. It is
            // written to a dot-named temporary in the previews folder, then adopted under
            // renderCopyName.
            if (row.previewURL.isNotEmpty())
            {
                const auto renderStart = nowMs();

                if (previews.createDirectory().wasOk())
                {
                    const auto temporary =
                        previews.getChildFile ("." + juce::Uuid().toDashedString() + ".part");
                    bool written = true;
                    juce::int64 size = 0;

                    {
                        juce::FileOutputStream out (temporary, 16384);
                        ArchiveHttpRequest request;
                        request.url = row.previewURL;
                        request.connectionTimeoutMs = renderTimeoutMs;
                        request.redirectsToFollow = 5;
                        // Stops the transfer when the stream did not open, a write fails or the
                        // total passes zip::maxMemberBytes; size includes the refused chunk.
                        request.onBytes = [&] (const char* data, size_t n)
                        {
                            size += (juce::int64) n;
                            written = written && out.openedOk() && out.write (data, n) &&
                                      size <= zip::maxMemberBytes;
                            return written;
                        };
                        const auto reply = performArchiveGet (request);

                        // No response gives the person-facing text; a status outside 2xx, or a
                        // body that is incomplete, refused or empty, gives a text with the status.
                        if (! reply.responded)
                            renderError = notPlayedText;
                        else if (reply.status < 200 || reply.status > 299)
                            renderError = "onizleme alinamadi (" + juce::String (reply.status) + ")";
                        else if (! reply.complete || ! written || size == 0)
                            renderError = "onizleme alinamadi (" + juce::String (reply.status) + ")";

                        // Flushed before the scope closes the file, so adoptCached moves a
                        // complete file.
                        out.flush();
                    }

                    const auto renderName = renderCopyName (row.previewURL);

                    if (renderError.isEmpty() && adoptCached (temporary, renderName, renderError))
                    {
                        outcome.file = fileInside (previews, renderName);
                        outcome.door = "render-wire";
                    }

                    // After a successful adopt the temporary is gone, so this cleans up only a
                    // failed or refused render.
                    temporary.deleteFile();
                }
                else
                    renderError = "onizleme klasoru olusturulamadi";

                renderMs = since (renderStart);

                if (outcome.file == juce::File())
                    logRedacted ("[Listen] yayinlanan onizleme kullanilamadi (" +
                                 (renderError.isNotEmpty() ? renderError : juce::String ("bilinmiyor")) +
                                 "), " + juce::String (renderMs) + " ms sonra arsive dusuluyor");
            }

            // The archive is the fallback for members only when no render was stored. It fills the
            // heard copy in the previews cache, not the library, through storeCached and its
            // ceiling pass.
            if (outcome.file == juce::File() && row.file.isNotEmpty())
            {
                const auto archiveStart = nowMs();
                const auto heardName = heardCopyName (row.pack, row.file);

                if (localArchive != juce::File())
                {
                    // With an on-disk archive the wire is not tried, even when the disk read
                    // fails.
                    outcome.door = "archive-disk";
                    std::vector<ArchiveEntry> entries;
                    const auto wanted = row.file.toStdString();

                    if (RemoteArchive::readLocalDirectory (localArchive, entries, archiveError))
                    {
                        const auto found =
                            std::find_if (entries.begin(), entries.end(),
                                          [&] (const ArchiveEntry& e) { return e.name == wanted; });
                        const auto fromArchive = [&] (const zip::ByteSink& sink, juce::String& error)
                        { return RemoteArchive::readLocalEntry (localArchive, *found, sink, error); };

                        if (found == entries.end())
                            archiveError = row.file + " pack arsivinde yok";
                        else if (storeCached (fromArchive, heardName, archiveError))
                            outcome.file = fileInside (previews, heardName);
                    }
                }
                else
                {
                    outcome.door = "archive-wire";
                    const auto fromWire = [&] (const zip::ByteSink& sink, juce::String& error) {
                        // Asks with Intent::preview instead of download, and passes no progress or
                        // timings.
                        return remote->fetchEntry (row.pack, row.file, access, RemoteArchive::Intent::preview,
                                                   sink, error);
                    };

                    if (storeCached (fromWire, heardName, archiveError))
                        outcome.file = fileInside (previews, heardName);
                }

                archiveMs = since (archiveStart);
            }

            // A render error is reported ahead of an archive error; after a successful fallback it
            // goes unused, since the file exists.
            outcome.error = renderError.isNotEmpty() ? renderError : archiveError;

            if (outcome.file != juce::File())
                logRedacted ("[Listen] " + row.pack + " / " + name + ": door=" + outcome.door + " " +
                             juce::String (since (jobStart)) + " ms (render " + juce::String (renderMs) +
                             " ms, arsiv " + juce::String (archiveMs) + " ms), " +
                             juce::String (outcome.file.getSize()) +
                             " bayt dinlemek icin alindi (kutuphaneye yazilmadi)");
            else
                logRedacted ("[Listen] " + row.pack + " / " + name + ": door=" + outcome.door +
                             " dinlenemedi: " + outcome.error);

            // Same liveness guard as getSample's post.
            juce::MessageManager::callAsync (
                [liveness, this, key, outcome]
                {
                    if (liveness.lock() != nullptr)
                        finishListen (key, outcome);
                });
        });
}

// As in finishGet, the list is removed before the completions run; listens keep no state entry, so
// a failure reaches only the waiting completions.
void SampleService::finishListen (const juce::String& key, const Outcome& outcome)
{
    auto waiting = std::move (waitingListens[key]);
    waitingListens.erase (key);
    const auto ok = outcome.file.existsAsFile();

    for (auto& completion : waiting)
        completion (ok ? outcome.file : juce::File(),
                    ok ? juce::String() : sampleErrorForPerson (outcome.error));
}
} // namespace hub::samples
