#pragma once

#include "samples/SamplesModel.h"
#include "samples/ZipFormat.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hub::samples
{
using zip::ArchiveEntry;
using zip::EndRecord;

/** The outcome of one range request. */
struct RangeResult
{
    bool ok = false;
    std::string data;
    juce::int64 totalSize = -1; ///< the archive's size from Content-Range; -1 when not given
    int status = 0;
    juce::String error;
    int connectMs = 0, firstByteMs = 0, lastByteMs = 0;
};

/** How long the steps of one member fetch took, for the log. */
struct FetchTimings
{
    int directoryMs = 0, addressMs = 0, headerMs = 0, connectMs = 0, firstByteMs = 0, lastByteMs = 0,
        inflateMs = 0;
    bool directoryWasCached = false, addressWasCached = false;
};

/** Reads single members of a pack's ZIP archive on the server with HTTP range requests: the archive's
    address comes from the pack's download endpoint, then its tail and central directory (cached per pack for
    the life of the object), then one member's local header and compressed bytes. Also reads whole archives
    on disk the same way.

    Thread-safe: fetches run on several workers at once. The lock guards the two caches only and is never
    held during I/O, so two threads may read the same directory at once; the later store wins.
*/
class RemoteArchive final
{
public:
    using Access = PackAccess;

    enum class Intent
    {
        preview,
        download
    };

    /** (bytes received, bytes expected) while a member's data arrives, and (n, n) at the end. */
    using Progress = std::function<void (juce::int64 received, juce::int64 expected)>;

    /** nowMs gives the clock for the address cache's ages (milliseconds since the epoch); empty: the wall
        clock. */
    explicit RemoteArchive (std::function<juce::int64()> nowMs = {});

    /** The one the hub uses. */
    static RemoteArchive& shared();

    bool fetchEntry (const juce::String& packId, const juce::String& path, const Access& access,
                     Intent intent, std::string& bytes, juce::String& error, const Progress& progress = {},
                     FetchTimings* timings = nullptr);

    bool readDirectory (const juce::String& packId, const Access& access, Intent intent,
                        std::vector<ArchiveEntry>& entries, juce::String& error);

    bool resolveAddress (const juce::String& packId, const Access& access, Intent intent,
                         juce::String& address, juce::String& error);

    bool isDirectoryCached (const juce::String& packId) const;
    bool isAddressCached (const juce::String& packId, Intent intent) const;

    /** Reads an archive anywhere by its address alone (no download endpoint, nothing cached). */
    static bool readDirectoryAt (const juce::String& address, std::vector<ArchiveEntry>& entries,
                                 juce::String& error, juce::int64* archiveSize = nullptr);

    /** One member of an archive at an address: a header request and a data request. */
    static bool fetchEntryAt (const juce::String& address, const ArchiveEntry& entry, std::string& bytes,
                              juce::String& error, const Progress& progress = {},
                              FetchTimings* timings = nullptr);

    /** One range request: length bytes at offset, or the last -length bytes when suffix is set. */
    static RangeResult requestRange (const juce::String& address, const juce::String& rangeValue,
                                     juce::int64 expectedLength, const Progress& progress,
                                     juce::int64 expectedOffset = -1);

    static bool readLocalDirectory (const juce::File& file, std::vector<ArchiveEntry>& entries,
                                    juce::String& error);
    static bool readLocalEntry (const juce::File& file, const ArchiveEntry& entry, std::string& bytes,
                                juce::String& error);

    /** "preview" or "download". */
    static juce::String intentName (Intent intent);

private:
    struct CachedAddress
    {
        juce::String address;
        juce::int64 obtainedAt = 0;
    };

    juce::String addressKey (const juce::String& packId, Intent intent) const;
    juce::int64 now() const;

    std::function<juce::int64()> clock;
    mutable std::mutex lock;
    std::map<juce::String, CachedAddress> addresses;
    std::map<juce::String, std::vector<ArchiveEntry>> directories;
};
} // namespace hub::samples
