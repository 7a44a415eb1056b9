// Single members out of a pack's ZIP archive on the local service, over loopback:
// - bytes on the wire for one member of a 1 GiB pack of 2,000 members, warm (directory and address known)
//   and cold, beside the bytes of downloading the whole archive;
// - time to a playable file for a warm member of 1 MiB, beside the same two range requests made with
//   libcurl in this process, on one handle as the curl command would, in the same run;
// - reading a central directory of 20,000 members once its bytes are in memory.

#include "samples/ArchiveHttp.h"
#include "samples/RemoteArchive.h"

#include <DevService.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace hub::samples;

// Each member is memberBytes long except member 1000 (memberCount / 2), which is oneMiB long and
// named bigMember.
constexpr int memberCount = 2000;
// 536,576 bytes each: 1,999 of these plus the 1 MiB member come to 1,073,664,000 bytes of data
// before any headers.
constexpr size_t memberBytes = 512 * 1024 + 12 * 1024; // 2,000 of them make about 1 GiB
constexpr size_t oneMiB = 1024 * 1024;
// The benchmarks look this member up by name in the parsed directory.
const std::string bigMember = "Pack/Loops/One MiB Loop.wav";

// Appends the low 16 bits of v little-endian, low byte first: 0x1234 gives 0x34 then 0x12. Any
// higher bits are dropped.
void put16 (std::string& out, unsigned v)
{
    out += (char) (v & 0xFF);
    out += (char) ((v >> 8) & 0xFF);
}

// Appends all four bytes of v little-endian, in the same order as put16.
void put32 (std::string& out, juce::uint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += (char) ((v >> (8 * i)) & 0xFF);
}

// One member as its headers record it. Members are stored, so size is both the compressed and the
// uncompressed size. offset is where the member's local header starts.
struct Member
{
    std::string name;
    juce::uint32 crc;
    juce::uint32 size;
    juce::uint32 offset;
};

// Builds a 46-byte fixed record followed by the name. Every other field is a constant, so only the
// CRC, the two sizes, the name length and the offset vary from member to member.
std::string centralHeader (const Member& m)
{
    std::string h;
    put32 (h, 0x02014b50);
    put16 (h, 20);
    put16 (h, 20);
    put16 (h, 0);
    put16 (h, 0); // stored
    put32 (h, 0);
    put32 (h, m.crc);
    put32 (h, m.size);
    put32 (h, m.size);
    put16 (h, (unsigned) m.name.size());
    put16 (h, 0);
    put16 (h, 0);
    put16 (h, 0);
    put16 (h, 0);
    put32 (h, 0);
    put32 (h, m.offset);
    return h + m.name;
}

// Builds the 22-byte closing record: the entry count twice, then the directory's size and its
// offset. The counts are cut to 16 bits, and the size and offset to 32 bits.
std::string endRecord (size_t count, size_t directorySize, size_t directoryOffset)
{
    std::string e;
    put32 (e, 0x06054b50);
    put16 (e, 0);
    put16 (e, 0);
    put16 (e, (unsigned) count);
    put16 (e, (unsigned) count);
    put32 (e, (juce::uint32) directorySize);
    put32 (e, (juce::uint32) directoryOffset);
    put16 (e, 0);
    return e;
}

/** A stored archive of 2,000 members of random bytes, written once per run into the service's files. */
struct BigPack
{
    // The options are built in a lambda so that the service member can be constructed with
    // generateLargeFile turned off.
    devservice::DevService service{[]
                                   {
                                       devservice::DevService::Options o;
                                       o.generateLargeFile = false;
                                       return o;
                                   }()};
    juce::File file;
    juce::String url;
    // Members are stored, not compressed, so the big member's compressed size is its 1 MiB length.
    juce::int64 bigCompressed = (juce::int64) oneMiB;

    // Writes the archive in one pass: for each member a local header and its bytes, then every
    // central record, then the end record. The running offset ties each central record back to its
    // local header.
    BigPack()
    {
        service.start();
        file = service.dataFolder().getChildFile ("files").getChildFile (
            "bench-" + juce::Uuid().toDashedString() + ".zip");
        url = service.fileUrl (file.getFileName());
        // A 1 MiB buffer. The stream is flushed and closed when it leaves scope at the end of the
        // constructor, so the file is complete before any benchmark reads it.
        juce::FileOutputStream out (file, 1 << 20);
        std::vector<Member> members;
        std::string data;
        // A fixed seed makes the bytes, and so every CRC, the same on every run.
        juce::uint64 state = 0x9E3779B97F4A7C15ull;
        juce::uint32 offset = 0;

        for (int i = 0; i < memberCount; ++i)
        {
            const auto size = i == memberCount / 2 ? oneMiB : memberBytes;
            data.resize (size);

            for (size_t k = 0; k < size; k += 8)
            {
                // Three shift-and-XOR steps advance the 64-bit state. Each state value supplies
                // the next 8 bytes of data.
                state ^= state << 13, state ^= state >> 7, state ^= state << 17;
                // The min keeps the last copy inside the buffer if size is not a multiple of 8.
                std::memcpy (&data[k], &state, std::min<size_t> (8, size - k));
            }

            // Ordinary members go 100 to a folder: member 250 becomes "Pack/Folder 2/Sample
            // 250.wav". The CRC is taken over exactly the bytes written.
            Member m{i == memberCount / 2 ? bigMember
                                          : "Pack/Folder " + std::to_string (i / 100) + "/Sample " +
                                                std::to_string (i) + ".wav",
                     (juce::uint32) crc32 (0, (const Bytef*) data.data(), (uInt) size), (juce::uint32) size,
                     offset};
            std::string header;
            // The fixed part of the local header is 30 bytes, and it has no extra field.
            // BM_WarmMemberToFileVsCurl relies on both facts when it works out where a member's
            // data starts.
            put32 (header, 0x04034b50);
            put16 (header, 20);
            put16 (header, 0);
            put16 (header, 0);
            put32 (header, 0);
            put32 (header, m.crc);
            put32 (header, m.size);
            put32 (header, m.size);
            put16 (header, (unsigned) m.name.size());
            put16 (header, 0);
            header += m.name;
            out.write (header.data(), header.size());
            out.write (data.data(), data.size());
            // The next local header follows this member's name and data. At about 1 GiB in total,
            // the offset stays within 32 bits.
            offset += (juce::uint32) (header.size() + data.size());
            members.push_back (m);
        }

        std::string directory;
        for (const auto& m : members)
            directory += centralHeader (m);

        out.write (directory.data(), directory.size());
        // After the loop, offset points just past the last member's data, which is where the
        // directory was written.
        const auto end = endRecord (members.size(), directory.size(), offset);
        out.write (end.data(), end.size());
    }

    ~BigPack() { file.deleteFile(); }
};

// Made on first use, before any measured loop, so the archive is written once per process.
BigPack& bigPack()
{
    static BigPack pack;
    return pack;
}

// Counts bytes through differences of archiveWireBytes. Cold covers the directory read plus the
// first member fetch. Warm covers a second fetch of the same member with the entry and the archive
// length already known.
void BM_MemberBytesOnTheWire (benchmark::State& state)
{
    auto& pack = bigPack();
    juce::int64 cold = 0, warm = 0;

    for (auto _ : state)
    {
        std::vector<ArchiveEntry> entries;
        juce::String error;
        std::string bytes;
        juce::int64 length = 0;
        const auto start = archiveWireBytes();

        // Besides the entries, this call gives back the archive's total length, which each fetch
        // takes.
        if (! RemoteArchive::readDirectoryAt (pack.url, entries, error, &length))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        const auto entry =
            *std::find_if (entries.begin(), entries.end(), [] (auto& e) { return e.name == bigMember; });
        RemoteArchive::fetchEntryAt (pack.url, length, entry, bytes, error);
        cold = archiveWireBytes() - start;
        const auto warmStart = archiveWireBytes();
        RemoteArchive::fetchEntryAt (pack.url, length, entry, bytes, error);
        warm = archiveWireBytes() - warmStart;
        benchmark::DoNotOptimize (bytes);
    }

    const auto whole = (double) pack.file.getSize();
    state.counters["archive_MiB"] = whole / 1048576.0;
    state.counters["member_bytes"] = (double) pack.bigCompressed;
    state.counters["warm_bytes"] = (double) warm;
    // Bytes beyond the member's own 1 MiB: headers and any extra range read.
    state.counters["warm_overhead_bytes"] = (double) (warm - pack.bigCompressed);
    state.counters["cold_bytes"] = (double) cold;
    state.counters["warm_vs_whole"] = (double) warm / whole;
    state.counters["cold_vs_whole"] = (double) cold / whole;
}
BENCHMARK (BM_MemberBytesOnTheWire)->Iterations (1)->Unit (benchmark::kMillisecond);

// Takes its argument by copy, so sorting leaves the caller's samples untouched. With 15 samples it
// returns the 8th smallest. With an even count it returns the upper of the two middle values.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// The libcurl write callback appends each chunk to the std::string given as CURLOPT_WRITEDATA. It
// returns the full byte count because any other count makes libcurl stop the transfer.
size_t keepBytes (char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*> (target)->append (data, size * count);
    return size * count;
}

/** The reference: the member's local header, then its bytes, as two range requests on one libcurl handle
    (its connection kept between them), the bytes written to a file. */
void fetchWithLibcurl (const juce::String& url, juce::int64 headerAt, juce::int64 dataAt,
                       juce::int64 dataSize, const juce::File& target)
{
    auto* curl = curl_easy_init();
    std::string header, data;
    // Each call sets the URL, range and sink again on the same handle, so the second request can
    // reuse the first request's connection.
    const auto get = [&] (juce::int64 from, juce::int64 size, std::string& into)
    {
        // The range is inclusive: from 100 with size 30 gives "100-129".
        const auto range = juce::String (from) + "-" + juce::String (from + size - 1);
        curl_easy_setopt (curl, CURLOPT_URL, url.toRawUTF8());
        curl_easy_setopt (curl, CURLOPT_RANGE, range.toRawUTF8());
        curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, keepBytes);
        curl_easy_setopt (curl, CURLOPT_WRITEDATA, &into);
        curl_easy_perform (curl);
    };

    // Fetches only the 30 fixed header bytes, without the name.
    get (headerAt, 30, header);
    get (dataAt, dataSize, data);
    curl_easy_cleanup (curl);
    target.replaceWithData (data.data(), data.size());
}

void BM_WarmMemberToFileVsCurl (benchmark::State& state)
{
    auto& pack = bigPack();
    std::vector<ArchiveEntry> entries;
    juce::String error;
    juce::int64 length = 0;
    RemoteArchive::readDirectoryAt (pack.url, entries, error, &length);
    const auto entry =
        *std::find_if (entries.begin(), entries.end(), [] (auto& e) { return e.name == bigMember; });
    // Data starts after the 30 fixed bytes and the name. For the 27-character bigMember that is
    // the header offset plus 57.
    const auto dataOffset = entry.localHeaderOffset + 30 + (juce::int64) bigMember.size();
    const auto target = pack.file.getSiblingFile (".bench-member.wav");
    const auto curlTarget = pack.file.getSiblingFile (".bench-curl.wav");
    std::vector<double> ours, curl;

    for (auto _ : state)
    {
        // The two fetches alternate within each round so both see the same machine state. The
        // median of 15 rounds damps outliers.
        for (int round = 0; round < 15; ++round)
        {
            auto start = juce::Time::getMillisecondCounterHiRes();
            std::string bytes;
            RemoteArchive::fetchEntryAt (pack.url, length, entry, bytes, error);
            target.replaceWithData (bytes.data(), bytes.size());
            ours.push_back (juce::Time::getMillisecondCounterHiRes() - start);

            start = juce::Time::getMillisecondCounterHiRes();
            fetchWithLibcurl (pack.url, entry.localHeaderOffset, dataOffset, entry.compressedSize,
                              curlTarget);
            curl.push_back (juce::Time::getMillisecondCounterHiRes() - start);
        }
    }

    // For a stored member both sizes are 1 MiB, so each file must be exactly that long.
    if (curlTarget.getSize() != entry.compressedSize || target.getSize() != entry.uncompressedSize)
        state.SkipWithError ("a fetch came back short");

    target.deleteFile();
    curlTarget.deleteFile();
    state.counters["ours_ms"] = median (ours);
    state.counters["curl_ms"] = median (curl);
    state.counters["ratio"] = median (ours) / median (curl);
}
BENCHMARK (BM_WarmMemberToFileVsCurl)->Iterations (1)->Unit (benchmark::kMillisecond);

// All 20,000 records are built before the loop, so only the parse is timed. The synthetic offsets
// reach at most 1,999,900,000, which still fits in 32 bits.
void BM_ReadDirectoryOf20000 (benchmark::State& state)
{
    std::string directory;

    for (int i = 0; i < 20000; ++i)
        directory += centralHeader (
            {"Pack/Folder " + std::to_string (i / 100) + "/Sample Loop " + std::to_string (i) + " 120 Am.wav",
             (juce::uint32) i, 100000, (juce::uint32) i * 100000});

    std::vector<ArchiveEntry> entries;

    for (auto _ : state)
    {
        entries =
            zip::parseDirectory ((const uint8_t*) directory.data(), directory.size(), 20000, "bench.zip", {});
        benchmark::DoNotOptimize (entries);
    }

    // This checks the result of the last parse only.
    if (entries.size() != 20000)
        state.SkipWithError ("entries missing");

    state.counters["directory_KiB"] = (double) directory.size() / 1024.0;
}
BENCHMARK (BM_ReadDirectoryOf20000)->Unit (benchmark::kMillisecond);
} // namespace
