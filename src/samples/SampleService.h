#pragma once

#include "samples/RemoteArchive.h"
#include "samples/SampleRecords.h"
#include "service/AsyncCall.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace hub::samples
{
/** Where a get of one sample stands; no entry means idle or done. */
struct FetchState
{
    enum State
    {
        busy,
        failed
    };

    State state = busy;
    juce::int64 received = 0;
    juce::int64 expected = 0;
    juce::String error;
};

/** Turns a row into a file on disk, trying its sources ("doors") from the cheapest on: the sample library,
    the previews cache (a heard copy of a member, or the store's render), the pack's whole archive in the
    library, and last the remote archive by range requests, or the render's address.

    getSample writes into the user's sample library; listenSample writes only into the previews cache,
    which is kept under a size ceiling by evicting the least recently used files (never the one playing).
    The slow doors run on a pool of three workers; callers asking for a sample whose fetch is running wait
    for that fetch.

    Everything but the cache operations is called on the message thread, where the completions run too.
*/
class SampleService final
{
public:
    /** (file, error): the file, or an invalid File and a text saying why. */
    using Completion = std::function<void (const juce::File& file, const juce::String& error)>;
    using AccessProvider = std::function<PackAccess (const juce::String& packId)>;
    /** Hands a member's bytes to the sink as they come; false with the error text when it cannot. */
    using Producer = std::function<bool (const zip::ByteSink& sink, juce::String& error)>;

    struct Options
    {
        RemoteArchive* archive = nullptr;        ///< empty: RemoteArchive::shared(); must outlive the service
        juce::int64 previewsCeiling = 524288000; ///< bytes (500 MiB)
        juce::File previewsFolder;               ///< empty: the support folder's HubCache/previews
    };

    explicit SampleService (Options options);
    SampleService();
    ~SampleService();

    void getSample (const Row& row, Completion completion);
    void listenSample (const Row& row, Completion completion);

    std::optional<FetchState> fetchState (const juce::String& packId, const juce::String& path) const;
    bool isBusy (const juce::String& packId, const juce::String& path) const;
    void clearFailure (const juce::String& packId, const juce::String& path);

    void setFileInUse (const juce::File& file);
    void setAccessProvider (AccessProvider provider);

    /** The previews folder. */
    juce::File previewsFolder() const { return previews; }

    /** An existing cache file, its modification time set to now; an invalid File when missing. Any thread. */
    juce::File findCached (const juce::String& name) const;
    /** Writes bytes as a cache file, then keeps the ceiling. Any thread. */
    bool storeCached (const std::string& bytes, const juce::String& name, juce::String& error) const;
    /** Writes what produce hands on as a cache file, through a temporary file that is removed when produce
        fails, then keeps the ceiling. Any thread. */
    bool storeCached (const Producer& produce, const juce::String& name, juce::String& error) const;
    /** Moves a downloaded temporary file in as a cache file, then keeps the ceiling. Any thread. */
    bool adoptCached (const juce::File& temporary, const juce::String& name, juce::String& error) const;

    /** "<pack>-<FNV-1a 64 of the path, 16 hex digits>[.<ext>]". Pure. */
    static juce::String heardCopyName (const juce::String& packId, const juce::String& path);
    /** The file name of a render's address, made safe. Pure. */
    static juce::String renderCopyName (const juce::String& previewUrl);
    /** FNV-1a 64 over the low 8 bits of each character. Pure. */
    static juce::uint64 fnv1a (const juce::String& text);

    /** Where a member lands under a pack folder: its components, with empty, ".", ".." and anything that
        would lead outside the folder left out; an invalid File when nothing is left. Pure. */
    static juce::File memberTarget (const juce::File& packFolder, const juce::String& path);

    /** Deletes the oldest cache files, never `inUse`, until at most `ceiling` bytes remain. Any thread. */
    static void keepCeiling (const juce::File& folder, juce::int64 ceiling, const juce::File& inUse);

    /** The number of jobs queued or running. Message thread. */
    int jobsStarted() const { return startedJobs; }

private:
    class Pool;
    struct Outcome;
    struct Job;

    void finishGet (const juce::String& key, const Row& row, juce::uint32 clickMs, const Outcome& outcome);
    void finishListen (const juce::String& key, const Outcome& outcome);
    PackAccess accessOf (const juce::String& packId);

    RemoteArchive& archive;
    juce::int64 ceiling;
    juce::File previews;
    std::map<juce::String, FetchState> states;
    std::map<juce::String, std::vector<Completion>> waitingGets, waitingListens;
    juce::File fileInUse;
    mutable std::mutex providerLock;
    AccessProvider provider;
    int startedJobs = 0;
    AliveFlag alive;
    std::unique_ptr<Pool> pool;

    JUCE_DECLARE_NON_COPYABLE (SampleService)
};
} // namespace hub::samples
