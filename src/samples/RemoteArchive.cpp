/*
 * Reads pack zip archives either from a server, through HTTP range requests, or from a local file,
 * returning the central directory or one entry's bytes. A remote fetch runs fetchEntry, then
 * readDirectory, then resolveAddress, which asks the API for an archive address given as a
 * redirect. Next comes readDirectoryAt (tail, optional zip64 record, directory), then
 * fetchEntryAt, where RangeReader serves zip::readEntry. Resolved addresses (per lower-cased pack
 * and intent, with an age limit) and directories (per lower-cased pack) sit in two maps behind one
 * mutex, never held across a network call. requestRange checks every server answer.
 */
#include "samples/RemoteArchive.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "core/Utf8Text.h"
#include "samples/ArchiveHttp.h"

#include <limits>

namespace hub::samples
{
namespace
{
// A cached address is reused only while younger than these: 225000 ms (3.75 minutes) for previews
// and 2700000 ms (45 minutes) for downloads.
constexpr juce::int64 previewAddressAgeMs = 225000;
constexpr juce::int64 downloadAddressAgeMs = 2700000;
constexpr int addressTimeoutMs = 25000;
constexpr int rangeTimeoutMs = 60000;
// Received data is handed on in 64 KiB pieces. maxReserve caps the up-front buffer reservation at
// 64 MiB, however long the range asked for.
constexpr size_t rangePiece = 65536;
constexpr juce::int64 maxReserve = (juce::int64) 64 << 20;

juce::String text (const std::string& utf8)
{
    return textFromUtf8 (utf8.data(), utf8.size());
}

zip::LogSink logSink()
{
    // Every line the zip code logs passes through redaction.
    return [] (const std::string& line) { logRedacted (text (line)); };
}

juce::String rangeValue (juce::int64 offset, juce::int64 length)
{
    // HTTP ranges are inclusive, so offset 100 with length 50 gives "bytes=100-149".
    return "bytes=" + juce::String (offset) + "-" + juce::String (offset + length - 1);
}

juce::String archiveNameOf (const juce::String& address)
{
    // Drops the query and fragment, keeps the last path segment and unescapes it. For example,
    // ".../packs/My%20Kit.zip?sig=x#y" gives "My Kit.zip".
    auto path = address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    return juce::URL::removeEscapeChars (path.fromLastOccurrenceOf ("/", false, false));
}

int elapsedSince (juce::uint32 start)
{
    // Unsigned subtraction gives the right span even if the millisecond counter wraps between
    // start and now.
    return (int) (juce::Time::getMillisecondCounter() - start);
}

// The total after the last "/" of "bytes a-b/total", when it is a plain number.
juce::int64 totalOf (const juce::String& contentRange)
{
    if (! contentRange.containsChar ('/'))
        return -1;

    // "bytes 0-99/1000" gives 1000, while "*" or any non-digit text gives -1. The 18-digit cap
    // keeps the value inside int64.
    const auto total = contentRange.fromLastOccurrenceOf ("/", false, false).trim();
    return total.isNotEmpty() && total.containsOnly ("0123456789") && total.length() <= 18
               ? total.getLargeIntValue()
               : -1;
}

juce::int64 startOf (const juce::String& contentRange)
{
    // Takes the text between the first space and the first dash, so "bytes 100-149/1000" gives
    // 100. A missing or non-numeric start gives -1.
    const auto first = contentRange.trim()
                           .fromFirstOccurrenceOf (" ", false, false)
                           .upToFirstOccurrenceOf ("-", false, false);
    return first.isNotEmpty() && first.containsOnly ("0123456789") ? first.getLargeIntValue() : -1;
}

/** A whole archive on disk as a byte source. */
struct FileSource final : zip::ByteSource
{
    // A file that fails to open reports size 0. Callers check failedToOpen themselves.
    explicit FileSource (const juce::File& file)
        : input (file)
        , length (input.failedToOpen() ? 0 : input.getTotalLength())
    {
    }

    int64_t size() const override { return length; }

    bool read (int64_t offset, int64_t n, std::string& out) override
    {
        out.clear();
        // The count is clamped to what is left. An offset at or past the end gives an empty read
        // that still succeeds; a negative offset fails.
        const auto available = juce::jmax ((int64_t) 0, length - offset);
        const auto count = (size_t) juce::jmin (n, available);

        if (offset < 0 || ! input.setPosition (offset))
            return false;

        out.resize (count);
        const auto got = count > 0 ? input.read (out.data(), (int) count) : 0;
        // A negative result from the stream is treated as zero bytes read.
        out.resize ((size_t) juce::jmax (0, got));
        return true;
    }

    juce::FileInputStream input;
    int64_t length;
};

juce::int64 wallClock()
{
    return juce::Time::currentTimeMillis();
}

/** An archive on a server as a byte source: each read or stream is one range request. */
struct RangeReader final : zip::ByteSource
{
    // Holds the timings pointer without owning it, and it may be null. Progress is used only by
    // stream.
    RangeReader (const juce::String& a, juce::int64 archiveLength, const RemoteArchive::Progress& p,
                 FetchTimings* t)
        : address (a)
        , length (archiveLength)
        , progress (p)
        , timings (t)
    {
    }

    int64_t size() const override { return length; }

    // Only the local header is read this way; its time is the header's.
    bool read (int64_t offset, int64_t n, std::string& out) override
    {
        out.clear();
        const auto start = juce::Time::getMillisecondCounter();
        // Asks for exactly n bytes at offset, so requestRange refuses a short or shifted answer.
        auto result = RemoteArchive::requestRange (address, rangeValue (offset, n), n, {}, offset);

        if (timings != nullptr)
            timings->headerMs = elapsedSince (start);

        if (! result.ok)
        {
            // Keeps the server-side message so fetchEntryAt can report it instead of the zip
            // reader's more general text.
            transportError = result.error;
            return false;
        }

        out = std::move (result.data);
        return true;
    }

    bool stream (int64_t offset, int64_t n, const zip::ByteSink& sink, std::string& error) override
    {
        // The inflating and writing happen while the data arrives; their share is what the log calls "acma".
        double handingOnMs = 0.0;
        // Wraps the caller's sink to add up the time spent inside it, which becomes inflateMs.
        const auto timedSink = [&] (const uint8_t* data, size_t size)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto kept = sink (data, size);
            handingOnMs += juce::Time::getMillisecondCounterHiRes() - start;
            return kept;
        };
        const auto result =
            RemoteArchive::requestRange (address, rangeValue (offset, n), n, progress, offset, timedSink);

        if (timings != nullptr)
        {
            timings->connectMs = result.connectMs;
            timings->firstByteMs = result.firstByteMs;
            timings->lastByteMs = result.lastByteMs;
            timings->inflateMs = (int) handingOnMs;
        }

        // If the sink stopped the transfer, return false and leave error as the sink set it. Only
        // a transport fault fills error and transportError.
        if (result.ok || result.stopped)
            return result.ok;

        transportError = result.error;
        error = result.error.toStdString();
        return false;
    }

    juce::String address;
    juce::int64 length;
    RemoteArchive::Progress progress;
    FetchTimings* timings;
    juce::String transportError; ///< what the server did wrong, which says more than the reader's text
};

zip::ByteSink collectInto (std::string& bytes)
{
    // Captures bytes by reference, so the string must outlive every call of the returned sink.
    return [&bytes] (const uint8_t* data, size_t n)
    {
        bytes.append ((const char*) data, n);
        return true;
    };
}
} // namespace

// An empty function falls back to the wall clock. A caller can pass its own clock to control how
// cached addresses age.
RemoteArchive::RemoteArchive (std::function<juce::int64()> nowMs)
    : clock (nowMs ? std::move (nowMs) : std::function<juce::int64()> (wallClock))
{
}

RemoteArchive& RemoteArchive::shared()
{
    // A function-local static, built once on first use; its initialisation is thread-safe from
    // C++11 on.
    static RemoteArchive archive;
    return archive;
}

juce::String RemoteArchive::intentName (Intent intent)
{
    return intent == Intent::preview ? "preview" : "download";
}

juce::String RemoteArchive::addressKey (const juce::String& packId, Intent intent) const
{
    // Preview and download addresses are cached apart, and pack ids match whatever their case.
    return packId.toLowerCase() + "|" + intentName (intent);
}

juce::int64 RemoteArchive::now() const
{
    return clock();
}

bool RemoteArchive::isDirectoryCached (const juce::String& packId) const
{
    std::lock_guard<std::mutex> guard (lock);
    // No directory is aged or removed here, so once read, a pack's directory is served from memory
    // for this object's lifetime.
    return directories.count (packId.toLowerCase()) > 0;
}

bool RemoteArchive::isAddressCached (const juce::String& packId, Intent intent) const
{
    std::lock_guard<std::mutex> guard (lock);
    const auto found = addresses.find (addressKey (packId, intent));
    const auto limit = intent == Intent::preview ? previewAddressAgeMs : downloadAddressAgeMs;
    return found != addresses.end() && now() - found->second.obtainedAt < limit;
}

bool RemoteArchive::resolveAddress (const juce::String& packId, const Access& access, Intent intent,
                                    juce::String& address, juce::String& error)
{
    {
        // This block releases the lock before any network work. Two threads that miss the cache
        // together both ask the API, and the later write wins.
        std::lock_guard<std::mutex> guard (lock);
        const auto found = addresses.find (addressKey (packId, intent));
        const auto limit = intent == Intent::preview ? previewAddressAgeMs : downloadAddressAgeMs;

        if (found != addresses.end() && now() - found->second.obtainedAt < limit)
        {
            address = found->second.address;
            return true;
        }
    }

    auto endpoint = access.downloadEndpoint.trim();

    if (endpoint.isEmpty())
    {
        error = packId + " icin yetkili indirme adresi yayinlanmamis";
        return false;
    }

    // An endpoint starting with "/" is joined to the API base; an absolute one is used as given.
    if (endpoint.startsWithChar ('/'))
        endpoint = HubConfig::apiBaseUrl() + endpoint;

    // Adds the intent with "&" if the endpoint already has a query, else with "?".
    const auto url = endpoint + (endpoint.containsChar ('?') ? "&" : "?") + "intent=" + intentName (intent);

    ArchiveHttpRequest request;
    request.url = url;
    request.headers.add ("Accept: application/json");

    if (access.sessionToken.isNotEmpty())
        request.headers.add ("Authorization: Bearer " + access.sessionToken);

    request.connectionTimeoutMs = addressTimeoutMs;
    // No redirects are followed, because the wanted answer is the 3xx itself, whose Location
    // header is the archive address. The body is capped at 1 MiB.
    request.redirectsToFollow = 0;
    request.maxBodyBytes = 1024 * 1024;
    logRedacted ("[API] GET " + url);
    const auto reply = performArchiveGet (request);

    if (! reply.responded)
        logRedacted ("[API] downloadPack -> transport failure (no stream)");

    // No response counts as status 0, which maps to the connection message below.
    const auto status = reply.responded ? reply.status : 0;
    juce::String reason;

    if (reply.responded)
    {
        // The JSON body is read only for its optional "reason", used in the log and the error
        // text.
        const auto body = parseJsonGuarded (reply.body.data(), reply.body.size());
        reason = body.getProperty ("reason", {}).toString();
        logRedacted ("[API] downloadPack intent=" + intentName (intent) + " -> " + juce::String (status) +
                     (reason.isNotEmpty() ? " reason=" + reason : juce::String()));
    }

    const auto location = text (reply.header ("location")).trim();

    // Only a 3xx with a non-empty Location succeeds. A 200, or a 3xx without Location, falls
    // through to the error branch.
    if (status >= 300 && status <= 399 && location.isNotEmpty())
    {
        address = location;
        std::lock_guard<std::mutex> guard (lock);
        // Stamped with the time the reply arrived, so the age limit counts from then.
        addresses[addressKey (packId, intent)] = {location, now()};
        return true;
    }

    // 401, 403 and no response get fixed messages. Any other status reports its number and the
    // reason, if there was one.
    if (status == 401)
        error = "Sign in again to download this sample.";
    else if (status == 403)
        error = "This pack is not on your account any more.";
    else if (status == 0)
        error = "Check your connection.";
    else
        error = "indirme adresi alinamadi (" + juce::String (status) +
                (reason.isNotEmpty() ? " " + reason : "") + ")";

    return false;
}

RangeResult RemoteArchive::requestRange (const juce::String& address, const juce::String& range,
                                         juce::int64 expectedLength, const Progress& progress,
                                         juce::int64 expectedOffset, const zip::ByteSink& sink)
{
    RangeResult result;
    // Without a length asked for (the tail) the answer can still not exceed what a tail may hold.
    const auto ceiling = (size_t) (expectedLength > 0 ? expectedLength : zip::tailLength);
    juce::int64 streamLength = -1;
    size_t received = 0;
    bool overflow = false;

    ArchiveHttpRequest request;
    request.url = address;
    request.headers.add ("Range: " + range);
    request.connectionTimeoutMs = rangeTimeoutMs;
    request.redirectsToFollow = 5;
    // Bytes before a 206 (an error page) are kept only up to a small bound, never the archive. A sink gets
    // them too (the status is known only at the end), and the answer's checks below then refuse the read.
    request.onBytes = [&] (const char* data, size_t size)
    {
        // A body larger than the cap aborts the transfer. Setting overflow makes the count below
        // one more than received, so it cannot match the length asked for.
        if (received + size > ceiling)
        {
            overflow = true;
            return false;
        }

        // Reserves once, on the first data, and only when collecting into result.data rather than
        // a sink.
        if (! sink && result.data.empty() && expectedLength > 0)
            result.data.reserve ((size_t) juce::jmin (expectedLength, maxReserve));

        // Hand the data on in pieces of at most rangePiece bytes so that progress moves smoothly.
        for (size_t at = 0; at < size; at += rangePiece)
        {
            const auto piece = juce::jmin (rangePiece, size - at);

            if (sink)
            {
                // A sink refusal stops the transfer and sets stopped. That refusal is reported
                // only after the status and range checks below pass.
                if (! sink ((const uint8_t*) data + at, piece))
                {
                    result.stopped = true;
                    return false;
                }
            }
            else
                result.data.append (data + at, piece);

            received += piece;

            if (progress)
                progress ((juce::int64) received, streamLength > 0 ? streamLength : expectedLength);
        }

        return true;
    };

    // Blocks until the transfer ends; onBytes runs on each block as it arrives.
    const auto reply = performArchiveGet (request);
    result.status = reply.status;
    result.connectMs = reply.connectMs;
    result.firstByteMs = reply.firstByteMs;
    result.lastByteMs = reply.lastByteMs;

    // Clears the data and the stopped flag, so a refused answer carries nothing but the error
    // text.
    const auto refuse = [&result] (const juce::String& error)
    {
        result.data.clear();
        result.stopped = false;
        result.error = error;
        return result;
    };

    if (! reply.responded)
        return refuse ("menzil istegine gecerli bir cevap gelmedi");

    // Only 206 Partial Content is accepted. A 200 with the whole file, or an error page, is
    // refused even if bytes already went to a sink.
    if (reply.status != 206)
        return refuse ("sunucu menzil istegini karsilamadi (" + juce::String (reply.status) + ")");

    const auto contentRange = text (reply.header ("content-range"));
    result.totalSize = totalOf (contentRange);

    // The answer must start at the offset asked for, which refuses a server that ignored or
    // shifted the range. A negative expectedOffset skips this check.
    if (expectedOffset >= 0 && startOf (contentRange) != expectedOffset)
        return refuse ("sunucu baska bir menzil gonderdi: " + contentRange);

    // The sink's own failure is the one to tell.
    if (result.stopped)
    {
        result.data.clear();
        return result;
    }

    // For example, asking for 50 bytes and receiving 50 plus an overflow counts as 51, so the
    // answer is refused.
    const auto count = (juce::int64) received + (overflow ? 1 : 0);

    // A requested length must match exactly. A tail with no length must at least have finished
    // cleanly.
    if ((expectedLength > 0 && count != expectedLength) || (! reply.complete && expectedLength <= 0))
        return refuse (juce::String (expectedLength) + " bayt istendi, " + juce::String (count) +
                       " bayt geldi");

    if (! reply.complete)
        return refuse ("menzil istegine gecerli bir cevap gelmedi");

    // A last call with equal numbers shows the transfer as finished.
    if (progress)
        progress ((juce::int64) received, (juce::int64) received);

    result.ok = true;
    return result;
}

bool RemoteArchive::readDirectoryAt (const juce::String& address, std::vector<ArchiveEntry>& entries,
                                     juce::String& error, juce::int64* archiveLength)
{
    // The suffix range "bytes=-N" fetches the last N bytes, where the end record lies. Length 0
    // means no exact-length check.
    auto tail = requestRange (address, "bytes=-" + juce::String (zip::tailLength), 0, {});

    if (! tail.ok)
    {
        error = tail.error;
        return false;
    }

    // Offsets from the end records are asked for only inside the archive. A server that gives no total
    // leaves the overflow checks alone to guard the requests here.
    const auto knownLength = tail.totalSize;
    // With no total from the server the limit is the int64 maximum, so liesWithin then only rules
    // out offset-plus-length overflow.
    const auto limit = knownLength > 0 ? knownLength : std::numeric_limits<juce::int64>::max();
    EndRecord record;
    std::string failure;

    if (! zip::findEndRecord ((const uint8_t*) tail.data.data(), tail.data.size(), record, failure))
    {
        error = text (failure);
        return false;
    }

    if (record.needsZip64)
    {
        // Checked before asking the server for the zip64 record, so no request goes past a known
        // end.
        if (! zip::liesWithin (record.zip64RecordOffset, zip::zip64RecordLength, limit))
        {
            error = "the archive's zip64 end record is said to lie at byte " +
                    juce::String (record.zip64RecordOffset) + ", past the archive's end";
            return false;
        }

        const auto zip64 =
            requestRange (address, rangeValue (record.zip64RecordOffset, zip::zip64RecordLength),
                          zip::zip64RecordLength, {}, record.zip64RecordOffset);

        if (! zip64.ok)
        {
            error = zip64.error;
            return false;
        }

        if (! zip::readZip64Record ((const uint8_t*) zip64.data.data(), zip64.data.size(), record, failure))
        {
            error = text (failure);
            return false;
        }
    }

    // An empty directory, or one over zip::maxDirectoryBytes, is refused before any bytes are
    // fetched.
    if (record.directorySize <= 0)
    {
        error = "arsivin sonu bulunamadi: merkezi dizin bos";
        return false;
    }

    if (record.directorySize > zip::maxDirectoryBytes)
    {
        error = "merkezi dizin cok buyuk: " + juce::String (record.directorySize) + " bayt";
        return false;
    }

    if (! zip::liesWithin (record.directoryOffset, record.directorySize, limit))
    {
        error = "the archive's central directory is said to lie at byte " +
                juce::String (record.directoryOffset) + ", past the archive's end";
        return false;
    }

    const auto directory = requestRange (address, rangeValue (record.directoryOffset, record.directorySize),
                                         record.directorySize, {}, record.directoryOffset);

    if (! directory.ok)
    {
        error = directory.error;
        return false;
    }

    // The entry count comes from the end record and the archive name from the address.
    entries = zip::parseDirectory ((const uint8_t*) directory.data.data(), directory.data.size(),
                                   record.entryCount, archiveNameOf (address).toStdString(), logSink());

    if (archiveLength != nullptr)
        *archiveLength = knownLength > 0 ? knownLength : record.directoryOffset + record.directorySize;

    return true;
}

bool RemoteArchive::readDirectory (const juce::String& packId, const Access& access, Intent intent,
                                   std::vector<ArchiveEntry>& entries, juce::String& error,
                                   juce::int64* archiveLength)
{
    {
        std::lock_guard<std::mutex> guard (lock);

        // A cached directory is copied out with no address lookup, so a hit makes no network
        // request and ignores intent.
        if (const auto found = directories.find (packId.toLowerCase()); found != directories.end())
        {
            entries = found->second.entries;

            if (archiveLength != nullptr)
                *archiveLength = found->second.archiveLength;

            return true;
        }
    }

    juce::String address;

    if (! resolveAddress (packId, access, intent, address, error))
        return false;

    const auto start = juce::Time::getMillisecondCounter();
    juce::int64 archiveSize = -1;
    std::vector<ArchiveEntry> read;

    if (! readDirectoryAt (address, read, error, &archiveSize))
        return false;

    logRedacted ("[RemoteArchive] " + packId + ": " + juce::String (archiveSize) +
                 " baytlik arsivin dizini " + juce::String (elapsedSince (start)) + " ms'de okundu, " +
                 juce::String ((int) read.size()) + " girdi");
    // Copies to the caller before read is moved into the cache.
    entries = read;

    if (archiveLength != nullptr)
        *archiveLength = archiveSize;

    // The lock is taken again only to store the result. If another thread stored this pack
    // meanwhile, this write replaces it.
    std::lock_guard<std::mutex> guard (lock);
    directories[packId.toLowerCase()] = {std::move (read), archiveSize};
    return true;
}

bool RemoteArchive::fetchEntryAt (const juce::String& address, juce::int64 archiveLength,
                                  const ArchiveEntry& entry, const zip::ByteSink& sink, juce::String& error,
                                  const Progress& progress, FetchTimings* timings)
{
    // One reader per fetch: each of its reads or streams is one range request on this address.
    RangeReader reader (address, archiveLength, progress, timings);
    std::string failure;

    if (! zip::readEntry (reader, entry, sink, failure))
    {
        // The server's complaint, if there was one, says more than the zip reader's message.
        error = reader.transportError.isNotEmpty() ? reader.transportError : text (failure);
        return false;
    }

    // An entry with no stored bytes still reports a finished, empty transfer to progress.
    if (entry.compressedSize == 0 && progress)
        progress (0, 0);

    return true;
}

bool RemoteArchive::fetchEntryAt (const juce::String& address, juce::int64 archiveLength,
                                  const ArchiveEntry& entry, std::string& bytes, juce::String& error,
                                  const Progress& progress, FetchTimings* timings)
{
    bytes.clear();
    const auto ok =
        fetchEntryAt (address, archiveLength, entry, collectInto (bytes), error, progress, timings);

    // On failure the caller never keeps partially collected bytes.
    if (! ok)
        bytes.clear();

    return ok;
}

bool RemoteArchive::fetchEntry (const juce::String& packId, const juce::String& path, const Access& access,
                                Intent intent, std::string& bytes, juce::String& error,
                                const Progress& progress, FetchTimings* timings)
{
    bytes.clear();
    const auto ok = fetchEntry (packId, path, access, intent, collectInto (bytes), error, progress, timings);

    // On failure the caller never keeps partially collected bytes.
    if (! ok)
        bytes.clear();

    return ok;
}

bool RemoteArchive::fetchEntry (const juce::String& packId, const juce::String& path, const Access& access,
                                Intent intent, const zip::ByteSink& sink, juce::String& error,
                                const Progress& progress, FetchTimings* timings)
{
    FetchTimings local;
    // A local struct stands in when the caller passes none, so the code below can write timings
    // every time.
    auto& t = timings != nullptr ? *timings : local;
    // Read before readDirectory, which may fill the directory cache.
    t.directoryWasCached = isDirectoryCached (packId);
    const auto directoryStart = juce::Time::getMillisecondCounter();
    std::vector<ArchiveEntry> entries;
    juce::int64 archiveLength = 0;

    if (! readDirectory (packId, access, intent, entries, error, &archiveLength))
        return false;

    t.directoryMs = elapsedSince (directoryStart);
    const auto wanted = path.toStdString();
    // Matches the entry name exactly, case included.
    const auto found = std::find_if (entries.begin(), entries.end(),
                                     [&] (const ArchiveEntry& entry) { return entry.name == wanted; });

    if (found == entries.end())
    {
        error = path + " pack arsivinde yok";
        return false;
    }

    // Read after readDirectory. On a directory miss that call has just resolved and cached this
    // address, so the resolve below usually hits the cache.
    t.addressWasCached = isAddressCached (packId, intent);
    const auto addressStart = juce::Time::getMillisecondCounter();
    juce::String address;

    if (! resolveAddress (packId, access, intent, address, error))
        return false;

    t.addressMs = elapsedSince (addressStart);
    return fetchEntryAt (address, archiveLength, *found, sink, error, progress, &t);
}

bool RemoteArchive::readLocalDirectory (const juce::File& file, std::vector<ArchiveEntry>& entries,
                                        juce::String& error)
{
    entries.clear();
    FileSource source (file);

    // Both checks run: a failed open and a path that is not a regular file each give the same
    // error text.
    if (source.input.failedToOpen() || ! file.existsAsFile())
    {
        error = "arsiv acilamadi: " + file.getFullPathName();
        return false;
    }

    std::string failure;

    // The file's name is handed to the zip reader for its entries and log lines.
    if (! zip::readDirectory (source, file.getFileName().toStdString(), entries, failure, logSink()))
    {
        error = text (failure);
        return false;
    }

    return true;
}

bool RemoteArchive::readLocalEntry (const juce::File& file, const ArchiveEntry& entry,
                                    const zip::ByteSink& sink, juce::String& error)
{
    FileSource source (file);

    if (source.input.failedToOpen() || ! file.existsAsFile())
    {
        error = "arsiv acilamadi: " + file.getFullPathName();
        return false;
    }

    std::string failure;

    // The local file is read through the same zip::readEntry path as the remote fetch, with
    // FileSource in place of RangeReader.
    if (! zip::readEntry (source, entry, sink, failure))
    {
        error = text (failure);
        return false;
    }

    return true;
}

bool RemoteArchive::readLocalEntry (const juce::File& file, const ArchiveEntry& entry, std::string& bytes,
                                    juce::String& error)
{
    bytes.clear();
    const auto ok = readLocalEntry (file, entry, collectInto (bytes), error);

    // On failure the caller never keeps partially collected bytes.
    if (! ok)
        bytes.clear();

    return ok;
}
} // namespace hub::samples
