/*
 * Reads ZIP archives through an abstract ByteSource. readDirectory finds the end record in the
 * archive's tail, follows the zip64 locator when a field is escaped, bounds and reads the central
 * directory, and turns it into ArchiveEntry values. readEntry checks an entry's local header and
 * data range, then streams its compressed bytes in 64 KiB pieces through a MemberExtractor. The
 * extractor inflates them when needed, counts and CRC-checks the output, and passes it to a
 * ByteSink. Numbers read from the archive are clamped or range-checked before they size a read or
 * a reservation.
 */
#include "samples/ZipFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace hub::samples::zip
{
namespace
{
// Record signatures of the ZIP format, compared as get32 reads them, little-endian.
constexpr uint32_t endSignature = 0x06054b50;
constexpr uint32_t zip64LocatorSignature = 0x07064b50;
constexpr uint32_t zip64EndSignature = 0x06064b50;
constexpr uint32_t centralSignature = 0x02014b50;
constexpr uint32_t localSignature = 0x04034b50;
// A 32-bit field of all ones means the real value lives in a zip64 record or extra field.
constexpr uint32_t escape32 = 0xFFFFFFFFu;
// Fixed lengths of the end record and of a central header, without their variable name, extra and
// comment parts.
constexpr size_t endRecordLength = 22;
constexpr size_t centralHeaderLength = 46;

// Counts come from the archive itself; reserving them unchecked would let one record claim gigabytes.
constexpr size_t maxReserveEntries = 65536;

// Members pass through in pieces of this size: compressed bytes read, inflated bytes handed on.
constexpr size_t chunkBytes = 65536;

// Little-endian reads, as ZIP stores its fields; no bounds check here, so each caller checks the
// length first.
uint16_t get16 (const uint8_t* p)
{
    return (uint16_t) (p[0] | (p[1] << 8));
}

uint32_t get32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

uint64_t get64 (const uint8_t* p)
{
    return (uint64_t) get32 (p) | ((uint64_t) get32 (p + 4) << 32);
}

// Saturates instead of wrapping: a 64-bit value of 3,000,000,000 becomes 2,147,483,647, so an
// oversized field turns into a large positive number that the size limits can refuse, never a
// negative one.
int32_t clampTo32 (uint64_t value)
{
    return (int32_t) std::min<uint64_t> (value, (uint64_t) std::numeric_limits<int32_t>::max());
}

int64_t clampTo64 (uint64_t value)
{
    return (int64_t) std::min<uint64_t> (value, (uint64_t) std::numeric_limits<int64_t>::max());
}

// Lower-case hex without leading zeros: 0x1A2B gives "1a2b"; the do-while makes zero still yield
// "0".
std::string hex (uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;

    do
    {
        text.insert (text.begin(), digits[value & 15]);
        value >>= 4;
    } while (value != 0);

    return text;
}

void say (const LogSink& log, const std::string& line)
{
    if (log)
        log (line);
}

// Each Latin-1 byte is its own code point, so a byte of 0x80 or more becomes two UTF-8 bytes: 0xE9
// gives 0xC3 0xA9.
void appendLatin1 (std::string& out, uint8_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
        return;
    }

    out += (char) (0xC0 | (c >> 6));
    out += (char) (0x80 | (c & 0x3F));
}

// Reads the zip64 extended-information block (id 1) for the fields that were escaped, in their fixed order.
void applyZip64Extra (const uint8_t* extra, size_t length, bool wantUncompressed, bool wantCompressed,
                      bool wantOffset, ArchiveEntry& entry)
{
    size_t pos = 0;

    // Walks id/length blocks; a block whose length runs past the extra field ends the walk and
    // leaves the 32-bit values in place.
    while (length - pos >= 4)
    {
        const auto id = get16 (extra + pos);
        const size_t blockLength = get16 (extra + pos + 2);
        pos += 4;

        if (blockLength > length - pos)
            return;

        if (id == 1)
        {
            const auto* block = extra + pos;
            size_t at = 0;

            // Only escaped fields appear in the block, in this fixed order, so each take advances
            // only when its field is wanted; a block too short for a field leaves that field at
            // its escape value.
            const auto take = [&] (int64_t& field)
            {
                if (blockLength - at >= 8)
                {
                    field = clampTo64 (get64 (block + at));
                    at += 8;
                }
            };

            if (wantUncompressed)
                take (entry.uncompressedSize);
            if (wantCompressed)
                take (entry.compressedSize);
            if (wantOffset)
                take (entry.localHeaderOffset);
            return;
        }

        pos += blockLength;
    }
}
} // namespace

bool findEndRecord (const uint8_t* tail, size_t n, EndRecord& record, std::string& error)
{
    // Scans backward from the last position where a 22-byte record fits, so the signature nearest
    // the end is taken; with n = 22 only position 0 is tried.
    const auto missing = "arsivin sonu bulunamadi: EOCD imzasi son " + std::to_string (n) + " baytta yok";

    if (n < endRecordLength)
    {
        error = missing;
        return false;
    }

    for (size_t pos = n - endRecordLength + 1; pos-- > 0;)
    {
        if (get32 (tail + pos) != endSignature)
            continue;

        const auto* end = tail + pos;
        const auto count = get16 (end + 10);
        const auto size = get32 (end + 12);
        const auto offset = get32 (end + 16);
        record = {};
        record.entryCount = count;
        record.directorySize = clampTo32 (size);
        record.directoryOffset = offset;

        // Any field at its escape value sends the reader to the zip64 record. Its locator is the
        // 20 bytes just before this record and carries the record's 64-bit offset 8 bytes in. A
        // pos below 20 means the locator would begin before the tail.
        if (count == 0xFFFF || size == escape32 || offset == escape32)
        {
            if (pos < 20 || get32 (end - 20) != zip64LocatorSignature)
            {
                error = "zip64 gerekiyor ama yer belirleyici yok";
                return false;
            }

            record.needsZip64 = true;
            record.zip64RecordOffset = clampTo64 (get64 (end - 20 + 8));
        }

        return true;
    }

    error = missing;
    return false;
}

bool readZip64Record (const uint8_t* bytes, size_t n, EndRecord& record, std::string& error)
{
    if (n < (size_t) zip64RecordLength || get32 (bytes) != zip64EndSignature)
    {
        error = "zip64 EOCD imzasi yok";
        return false;
    }

    // The zip64 record's count, directory size and directory offset sit at fixed offsets 32, 40
    // and 48 and replace what the end record gave.
    record.entryCount = clampTo32 (get64 (bytes + 32));
    record.directorySize = clampTo32 (get64 (bytes + 40));
    record.directoryOffset = clampTo64 (get64 (bytes + 48));
    return true;
}

// Rejects lead bytes that start no sequence (such as a stray continuation byte), overlong forms,
// surrogates and code points above 0x10FFFF; for example 0xC0 0xAF decodes to 0x2F, below the 0x80
// minimum, so it fails.
bool isWellFormedUtf8 (const uint8_t* bytes, size_t n)
{
    size_t i = 0;

    while (i < n)
    {
        const auto c = bytes[i];

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        uint32_t min = 0, code = 0;

        if ((c & 0xE0) == 0xC0)
            length = 2, min = 0x80, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            length = 3, min = 0x800, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            length = 4, min = 0x10000, code = c & 0x07;
        else
            return false;

        // A sequence cut off by the end of the name fails.
        if (n - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;

            code = (code << 6) | (bytes[i + k] & 0x3F);
        }

        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;

        i += length;
    }

    return true;
}

std::string decodeName (const uint8_t* bytes, size_t n, bool utf8Flag, const LogSink& log)
{
    // Valid UTF-8 is kept whatever the flag says; otherwise the bytes are read as Latin-1, with a
    // log line only when the flag claimed UTF-8.
    if (isWellFormedUtf8 (bytes, n))
        return std::string ((const char*) bytes, n);

    if (utf8Flag)
        say (log, "[PackArchive] UTF-8 bayrakli ad UTF-8 degil, latin1'e dusuldu");

    std::string text;
    // Each Latin-1 byte becomes at most two UTF-8 bytes.
    text.reserve (n * 2);

    for (size_t i = 0; i < n; ++i)
        appendLatin1 (text, bytes[i]);

    return text;
}

std::vector<ArchiveEntry> parseDirectory (const uint8_t* bytes, size_t n, int64_t expectedCount,
                                          const std::string& archiveName, const LogSink& log)
{
    std::vector<ArchiveEntry> entries;

    // A buffer shorter than one 46-byte header yields no entries.
    if (n <= centralHeaderLength - 1)
        return entries;

    // An entry takes at least a header's 46 bytes, so the buffer bounds what the count may claim.
    entries.reserve (std::min<size_t> (
        {(size_t) std::max<int64_t> (expectedCount, 0), n / centralHeaderLength, maxReserveEntries}));
    size_t pos = 0;
    int encrypted = 0;

    // Parsing stops at the first record without the central signature, one too short for its
    // header, or one whose name, extra or comment runs past the buffer; entries read before it are
    // kept.
    while (n - pos >= centralHeaderLength && get32 (bytes + pos) == centralSignature)
    {
        const auto* h = bytes + pos;
        const auto flags = get16 (h + 8);
        const size_t nameLength = get16 (h + 28);
        const size_t extraLength = get16 (h + 30);
        const size_t commentLength = get16 (h + 32);
        const auto next = pos + centralHeaderLength + nameLength + extraLength + commentLength;

        if (next > n)
            break;

        ArchiveEntry entry;
        entry.method = get16 (h + 10);
        entry.crc32 = get32 (h + 16);
        const auto compressed = get32 (h + 20);
        const auto uncompressed = get32 (h + 24);
        const auto offset = get32 (h + 42);
        entry.compressedSize = compressed;
        entry.uncompressedSize = uncompressed;
        entry.localHeaderOffset = offset;

        // The extra field follows the name directly; only the escaped fields are looked for there.
        if (compressed == escape32 || uncompressed == escape32 || offset == escape32)
            applyZip64Extra (h + centralHeaderLength + nameLength, extraLength, uncompressed == escape32,
                             compressed == escape32, offset == escape32, entry);

        // Flag bit 11 marks the name as UTF-8.
        entry.name = decodeName (h + centralHeaderLength, nameLength, (flags & 0x0800) != 0, log);
        pos = next;

        // Flag bit 0 marks an encrypted entry: it is counted for the log line and left out of the
        // list.
        if ((flags & 1) != 0)
        {
            ++encrypted;
            continue;
        }

        // A name ending in '/' is a directory and an empty name cannot be asked for, so neither is
        // listed.
        if (entry.name.empty() || entry.name.back() == '/')
            continue;

        entries.push_back (std::move (entry));
    }

    if (encrypted > 0)
        say (log, "[PackArchive] " + std::to_string (encrypted) + " sifreli girdi atlandi: " + archiveName);

    return entries;
}

// Runs before any byte is read. Declared sizes over maxMemberBytes are refused outright, and a
// deflate member may claim at most compressed × maxDeflateRatio + 1,024 output bytes.
bool checkPlausible (const ArchiveEntry& entry, std::string& error)
{
    if (entry.uncompressedSize < 0 || entry.compressedSize < 0 || entry.localHeaderOffset < 0)
    {
        error = "girdi boyutlari gecersiz: " + entry.name;
        return false;
    }

    if (entry.uncompressedSize > maxMemberBytes || entry.compressedSize > maxMemberBytes)
    {
        error = entry.name + ": " + std::to_string (std::max (entry.uncompressedSize, entry.compressedSize)) +
                " bayt, sinir " + std::to_string (maxMemberBytes) + " bayt";
        return false;
    }

    if (entry.method == 8 && entry.uncompressedSize > entry.compressedSize * maxDeflateRatio + 1024)
    {
        error = entry.name + ": olanaksiz sikistirma orani (" + std::to_string (entry.compressedSize) +
                " bayttan " + std::to_string (entry.uncompressedSize) + " bayt)";
        return false;
    }

    return true;
}

// Written as n <= archiveLength - offset so nothing can overflow: offset 90 with n 10 fits a
// 100-byte archive, n 11 does not.
bool liesWithin (int64_t offset, int64_t n, int64_t archiveLength)
{
    return offset >= 0 && n >= 0 && offset <= archiveLength && n <= archiveLength - offset;
}

bool dataOffsetFromLocalHeader (const uint8_t* header, size_t n, const ArchiveEntry& entry,
                                int64_t& dataOffset, std::string& error)
{
    if (n < (size_t) localHeaderLength)
    {
        error = "yerel baslik okunamadi: " + entry.name;
        return false;
    }

    if (get32 (header) != localSignature)
    {
        error = "yerel baslik imzasi yok: " + entry.name;
        return false;
    }

    // The offset comes from the directory and may be anything up to 2^63 - 1; the sum must not wrap.
    const int64_t headerLength = localHeaderLength + get16 (header + 26) + get16 (header + 28);

    if (entry.localHeaderOffset < 0 ||
        entry.localHeaderOffset > std::numeric_limits<int64_t>::max() - headerLength)
    {
        error = entry.name +
                ": the archive puts this member's data past any possible end (local header at byte " +
                std::to_string (entry.localHeaderOffset) + ")";
        return false;
    }

    dataOffset = entry.localHeaderOffset + headerLength;
    return true;
}

// zlib takes lengths as uInt, so long buffers are fed in pieces of at most 2^30 bytes.
uint32_t crc32Of (const uint8_t* bytes, size_t n)
{
    uLong crc = ::crc32 (0L, nullptr, 0);

    while (n > 0)
    {
        const auto piece = (uInt) std::min<size_t> (n, 1u << 30);
        crc = ::crc32 (crc, bytes, piece);
        bytes += piece;
        n -= piece;
    }

    return (uint32_t) crc;
}

//==============================================================================
struct MemberExtractor::Inflater
{
    // Value-initialised, so inflateInit2 sees null zalloc, zfree and opaque and uses zlib's
    // default allocator.
    z_stream stream{};
};

// Checks happen here but a failure is only recorded: callers must test failed() before feeding,
// and feed and finish return false once it is set.
MemberExtractor::MemberExtractor (const ArchiveEntry& e, ByteSink s)
    : entry (e)
    , sink (std::move (s))
{
    if (! checkPlausible (entry, failure))
        return;

    if (entry.method != 0 && entry.method != 8)
    {
        fail ("bu girdi " + std::to_string (entry.method) +
              " numarali yontemle sikistirilmis: " + entry.name);
        return;
    }

    if (entry.method == 8)
    {
        inflater = std::make_unique<Inflater>();

        // Negative window bits select raw deflate, as ZIP member data carries no zlib header.
        if (inflateInit2 (&inflater->stream, -MAX_WBITS) != Z_OK)
        {
            inflater.reset();
            fail ("acici baslatilamadi: " + entry.name);
            return;
        }

        // Only inflating needs an output buffer; stored members are handed on as they arrive.
        chunk.resize (chunkBytes);
    }
}

MemberExtractor::~MemberExtractor()
{
    if (inflater != nullptr)
        inflateEnd (&inflater->stream);
}

// Keeps the first failure, so a later check cannot overwrite the root cause.
void MemberExtractor::fail (std::string text)
{
    if (failure.empty())
        failure = std::move (text);
}

// Counts and CRCs each output piece before the sink sees it. The size test subtracts instead of
// adding, so it cannot overflow: declared 100 with 90 already produced lets a piece of 10 through
// and fails one of 11.
bool MemberExtractor::handOn (const uint8_t* data, size_t n)
{
    if (n == 0)
        return true;

    // Output past the declared size is a lie of the archive: stop at once rather than keep inflating.
    if ((int64_t) n > entry.uncompressedSize - produced)
    {
        fail (entry.name + ": " + std::to_string (entry.uncompressedSize) + " bayt bekleniyordu, " +
              std::to_string (produced + (int64_t) n) + " cikti");
        return false;
    }

    produced += (int64_t) n;
    // The running CRC is updated per piece, so finish can compare it without keeping the output.
    crc = (uint32_t)::crc32 (crc, data, (uInt) n);

    // An empty sink is allowed; the bytes are then only counted and checked.
    if (sink && ! sink (data, n))
    {
        fail (entry.name + ": the extracted bytes could not be kept");
        return false;
    }

    return true;
}

// Feeds one piece of compressed input and drains inflate into the chunk buffer until no input or
// pending output is left.
bool MemberExtractor::inflatePiece (const uint8_t* data, size_t n)
{
    auto& stream = inflater->stream;
    stream.next_in = const_cast<Bytef*> (data);
    stream.avail_in = (uInt) n;

    // Bytes after the end of the deflate stream are padding as far as the member is concerned.
    while (! streamEnded)
    {
        stream.next_out = chunk.data();
        stream.avail_out = (uInt) chunk.size();
        const auto result = inflate (&stream, Z_NO_FLUSH);

        // Z_BUF_ERROR only means no progress was possible; any other result besides Z_OK and
        // Z_STREAM_END counts as corrupt data.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        {
            fail ("deflate verisi bozuk: " + entry.name);
            return false;
        }

        if (! handOn (chunk.data(), chunk.size() - stream.avail_out))
            return false;

        // Once the stream has ended, the loop is skipped for every later piece, so trailing bytes
        // are neither inflated nor counted.
        streamEnded = result == Z_STREAM_END;

        // Z_BUF_ERROR, or a chunk not filled, means all input is used and nothing more is pending.
        if (result == Z_BUF_ERROR || stream.avail_out != 0)
            break;
    }

    return true;
}

// Splits any input into pieces of at most 64 KiB, so stored data is handed on, and deflate data
// inflated, in bounded steps.
bool MemberExtractor::feed (const uint8_t* data, size_t n)
{
    if (failed())
        return false;

    for (size_t at = 0; at < n;)
    {
        const auto piece = std::min<size_t> (n - at, chunkBytes);

        if (! (inflater != nullptr ? inflatePiece (data + at, piece) : handOn (data + at, piece)))
            return false;

        at += piece;
    }

    return true;
}

// Called once all compressed bytes are in: a stream that stopped short of the declared size fails
// here, as does a CRC mismatch.
bool MemberExtractor::finish()
{
    if (failed())
        return false;

    if (produced != entry.uncompressedSize)
    {
        fail (entry.name + ": " + std::to_string (entry.uncompressedSize) + " bayt bekleniyordu, " +
              std::to_string (produced) + " cikti");
        return false;
    }

    // A stored CRC of 0 skips the comparison.
    if (entry.crc32 != 0 && crc != entry.crc32)
    {
        fail (entry.name + ": CRC uyusmadi (arsiv " + hex (entry.crc32) + ", cikan " + hex (crc) + ")");
        return false;
    }

    return true;
}

//==============================================================================
bool ByteSource::stream (int64_t offset, int64_t n, const ByteSink& sink, std::string& error)
{
    // Reads through the virtual read in 64 KiB pieces into one reused buffer, and a short read
    // counts as a failure. A sink refusal returns false with error untouched, which lets readEntry
    // report the extractor's own error.
    std::string piece;

    for (int64_t at = 0; at < n;)
    {
        const auto want = std::min<int64_t> (n - at, chunkBytes);

        if (! read (offset + at, want, piece) || (int64_t) piece.size() != want)
        {
            error = "arsivden " + std::to_string (n) + " bayt okunamadi";
            return false;
        }

        if (! sink ((const uint8_t*) piece.data(), piece.size()))
            return false;

        at += want;
    }

    return true;
}

bool MemorySource::read (int64_t offset, int64_t n, std::string& out)
{
    // Out-of-range reads succeed with fewer bytes or none, and callers catch that by comparing
    // sizes: with length 100, offset 95 and n 10, 5 bytes come back.
    out.clear();

    if (offset < 0 || n < 0 || offset >= (int64_t) length)
        return true;

    const auto count = (size_t) std::min<int64_t> (n, (int64_t) length - offset);
    out.assign ((const char*) data + offset, count);
    return true;
}

bool readDirectory (ByteSource& source, const std::string& archiveName, std::vector<ArchiveEntry>& entries,
                    std::string& error, const LogSink& log)
{
    entries.clear();
    const auto size = source.size();

    // An archive of 22 bytes or less cannot hold an end record and a non-empty directory.
    if (size <= (int64_t) endRecordLength)
    {
        error = "arsivin sonu bulunamadi: dosya " + std::to_string (std::max<int64_t> (size, 0)) + " bayt";
        return false;
    }

    // Only the last tailLength bytes are searched, so an end record further back than that, behind
    // a long archive comment, is not found.
    const auto tailSize = std::min (size, tailLength);
    std::string tail;

    if (! source.read (size - tailSize, tailSize, tail) || (int64_t) tail.size() != tailSize)
    {
        error = "arsivden " + std::to_string (tailSize) + " bayt okunamadi";
        return false;
    }

    EndRecord record;

    if (! findEndRecord ((const uint8_t*) tail.data(), tail.size(), record, error))
        return false;

    if (record.needsZip64)
    {
        std::string bytes;

        // Written as offset > size - zip64RecordLength so the bound cannot overflow; the whole
        // record must lie inside the archive.
        if (record.zip64RecordOffset > size - zip64RecordLength ||
            ! source.read (record.zip64RecordOffset, zip64RecordLength, bytes) ||
            (int64_t) bytes.size() != zip64RecordLength)
        {
            error = "zip64 kaydi okunamadi";
            return false;
        }

        if (! readZip64Record ((const uint8_t*) bytes.data(), bytes.size(), record, error))
            return false;
    }

    // A zero-byte directory, or one starting outside the archive, counts as no directory.
    if (record.directorySize <= 0 || record.directoryOffset < 0 || record.directoryOffset >= size)
    {
        error = "arsivin sonu bulunamadi: merkezi dizin bos";
        return false;
    }

    // directorySize sizes a single in-memory read, so it is capped before reading.
    if (record.directorySize > maxDirectoryBytes)
    {
        error = "merkezi dizin cok buyuk: " + std::to_string (record.directorySize) + " bayt";
        return false;
    }

    std::string directory;

    if (! liesWithin (record.directoryOffset, record.directorySize, size) ||
        ! source.read (record.directoryOffset, record.directorySize, directory) ||
        (int64_t) directory.size() != record.directorySize)
    {
        error = "merkezi dizin okunamadi";
        return false;
    }

    // The end record's count only bounds the reservation; parsing goes by the bytes actually
    // present.
    entries = parseDirectory ((const uint8_t*) directory.data(), directory.size(), record.entryCount,
                              archiveName, log);
    return true;
}

bool readEntry (ByteSource& source, const ArchiveEntry& entry, const ByteSink& sink, std::string& error)
{
    // Building the extractor first runs the plausibility and method checks, so an implausible
    // entry fails before anything is read.
    MemberExtractor extractor (entry, sink);

    if (extractor.failed())
    {
        error = extractor.error();
        return false;
    }

    const auto archiveLength = source.size();

    if (! liesWithin (entry.localHeaderOffset, localHeaderLength, archiveLength))
    {
        error = entry.name + ": the archive puts this member's local header at byte " +
                std::to_string (entry.localHeaderOffset) + ", past its end (" +
                std::to_string (archiveLength) + " bytes)";
        return false;
    }

    std::string header;

    if (! source.read (entry.localHeaderOffset, localHeaderLength, header) ||
        (int64_t) header.size() != localHeaderLength)
    {
        error = "yerel baslik okunamadi: " + entry.name;
        return false;
    }

    // The local header's own name and extra lengths can differ from the central one's, so the data
    // offset comes from the header just read.
    int64_t dataOffset = 0;

    if (! dataOffsetFromLocalHeader ((const uint8_t*) header.data(), header.size(), entry, dataOffset, error))
        return false;

    if (! liesWithin (dataOffset, entry.compressedSize, archiveLength))
    {
        error = entry.name + ": the archive puts this member's " + std::to_string (entry.compressedSize) +
                " compressed bytes at byte " + std::to_string (dataOffset) + ", past its end (" +
                std::to_string (archiveLength) + " bytes)";
        return false;
    }

    // A member with no compressed bytes skips streaming; finish then fails it unless it also
    // declares no output.
    if (entry.compressedSize > 0 &&
        ! source.stream (
            dataOffset, entry.compressedSize,
            [&extractor] (const uint8_t* data, size_t n) { return extractor.feed (data, n); }, error))
    {
        // A failed transfer says more than what the extractor made of its broken bytes.
        if (error.empty())
            error = extractor.error();

        return false;
    }

    if (! extractor.finish())
    {
        error = extractor.error();
        return false;
    }

    return true;
}

// Collects the member into a string; on failure out is cleared, so a partial member is never
// returned.
bool readEntry (ByteSource& source, const ArchiveEntry& entry, std::string& out, std::string& error)
{
    out.clear();
    const auto collected = readEntry (
        source, entry,
        [&out] (const uint8_t* data, size_t n)
        {
            out.append ((const char*) data, n);
            return true;
        },
        error);

    if (! collected)
        out.clear();

    return collected;
}
} // namespace hub::samples::zip
