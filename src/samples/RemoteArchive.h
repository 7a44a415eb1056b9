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
    bool stopped = false; ///< the sink asked to stop; error is then empty and the failure is the sink's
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

    A member is handed on in pieces as its bytes arrive and inflate (zip::ByteSink), so memory stays flat
    whatever its size; callers write it to a file set aside until the read returns true. Nothing past the
    archive's length (as the server gave it) is ever asked for.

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

    /** One member of a pack, handed to sink as it is extracted. False with the error text; sink may have
        had part of the member by then. Blocks. */
    bool fetchEntry (const juce::String& packId, const juce::String& path, const Access& access,
                     Intent intent, const zip::ByteSink& sink, juce::String& error,
                     const Progress& progress = {}, FetchTimings* timings = nullptr);

    /** The same, collected in memory: for members known to be small. */
    bool fetchEntry (const juce::String& packId, const juce::String& path, const Access& access,
                     Intent intent, std::string& bytes, juce::String& error, const Progress& progress = {},
                     FetchTimings* timings = nullptr);

    /** The pack's central directory (cached), and the archive's length when archiveLength is given. */
    bool readDirectory (const juce::String& packId, const Access& access, Intent intent,
                        std::vector<ArchiveEntry>& entries, juce::String& error,
                        juce::int64* archiveLength = nullptr);

    bool resolveAddress (const juce::String& packId, const Access& access, Intent intent,
                         juce::String& address, juce::String& error);

    bool isDirectoryCached (const juce::String& packId) const;
    bool isAddressCached (const juce::String& packId, Intent intent) const;

    /** Reads an archive anywhere by its address alone (no download endpoint, nothing cached).
        archiveLength receives the archive's length: the total the server gave in Content-Range, else the
        end of the central directory (members lie before it). */
    static bool readDirectoryAt (const juce::String& address, std::vector<ArchiveEntry>& entries,
                                 juce::String& error, juce::int64* archiveLength = nullptr);

    /** One member of an archive at an address, of archiveLength bytes as readDirectoryAt gave it: a header
        request and a data request, the data handed to sink as it is extracted. A member placed past the
        archive's length is refused without a request. Blocks. */
    static bool fetchEntryAt (const juce::String& address, juce::int64 archiveLength,
                              const ArchiveEntry& entry, const zip::ByteSink& sink, juce::String& error,
                              const Progress& progress = {}, FetchTimings* timings = nullptr);

    /** The same, collected in memory: for members known to be small. */
    static bool fetchEntryAt (const juce::String& address, juce::int64 archiveLength,
                              const ArchiveEntry& entry, std::string& bytes, juce::String& error,
                              const Progress& progress = {}, FetchTimings* timings = nullptr);

    /** One range request (the value of its Range header) expecting expectedLength bytes (0: a tail, kept
        up to zip::tailLength) starting at expectedOffset (-1: not checked). With a sink the bytes go to it as
        they arrive instead of into data. */
    static RangeResult requestRange (const juce::String& address, const juce::String& rangeValue,
                                     juce::int64 expectedLength, const Progress& progress,
                                     juce::int64 expectedOffset = -1, const zip::ByteSink& sink = {});

    static bool readLocalDirectory (const juce::File& file, std::vector<ArchiveEntry>& entries,
                                    juce::String& error);

    /** One member of an archive on disk, handed to sink as it is extracted. */
    static bool readLocalEntry (const juce::File& file, const ArchiveEntry& entry, const zip::ByteSink& sink,
                                juce::String& error);

    /** The same, collected in memory: for members known to be small. */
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

    struct CachedDirectory
    {
        std::vector<ArchiveEntry> entries;
        juce::int64 archiveLength = 0;
    };

    juce::String addressKey (const juce::String& packId, Intent intent) const;
    juce::int64 now() const;

    std::function<juce::int64()> clock;
    mutable std::mutex lock;
    std::map<juce::String, CachedAddress> addresses;
    std::map<juce::String, CachedDirectory> directories;
};
} // namespace hub::samples
