#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The ZIP structures the samples need, read from byte buffers: the end record (with zip64), the central
    directory and one member's data. Plain C++ and zlib only, so the same code runs in the fuzzer that has no
    framework. Every reader takes bytes from outside and checks each length before it reads, and every offset
    against the archive's length before it asks for it.
*/
namespace hub::samples::zip
{
/** One member of the central directory. */
struct ArchiveEntry
{
    std::string name; ///< UTF-8
    int64_t uncompressedSize = 0;
    int64_t localHeaderOffset = 0;
    int64_t compressedSize = 0;
    int32_t method = 0;
    uint32_t crc32 = 0;
};

/** What the end of an archive says. */
struct EndRecord
{
    int32_t entryCount = 0;
    int32_t directorySize = 0;
    int64_t directoryOffset = 0;
    bool needsZip64 = false;
    int64_t zip64RecordOffset = 0;
};

/** Where diagnostic lines go (the log); may be empty. */
using LogSink = std::function<void (const std::string&)>;

/** The tail asked for to be sure of reaching the end record: 22 bytes plus the longest comment. */
constexpr int64_t tailLength = 65557;

/** The size of a zip64 end record as read. */
constexpr int64_t zip64RecordLength = 56;

/** The fixed part of a local header. */
constexpr int64_t localHeaderLength = 30;

/** Members above this are refused: no sample comes near it, so a larger size is a damaged or hostile
    directory rather than a sample. */
constexpr int64_t maxMemberBytes = (int64_t) 1 << 30;

/** Directories above this are refused (20,000 members take about 2 MB). */
constexpr int64_t maxDirectoryBytes = (int64_t) 256 << 20;

/** The most deflate can expand: 258 bytes out of 2 bits, about 1032:1, plus room for tiny members. */
constexpr int64_t maxDeflateRatio = 1032;

/** Finds the end record in the last n bytes of an archive. False with the error text when missing, or when
    a zip64 locator is needed but absent. */
bool findEndRecord (const uint8_t* tail, size_t n, EndRecord& record, std::string& error);

/** Reads the 56 bytes of a zip64 end record into record. */
bool readZip64Record (const uint8_t* bytes, size_t n, EndRecord& record, std::string& error);

/** Walks a central directory; encrypted members and folders are left out. archiveName names it in the log. */
std::vector<ArchiveEntry> parseDirectory (const uint8_t* bytes, size_t n, int64_t expectedCount,
                                          const std::string& archiveName, const LogSink& log);

/** A member name as UTF-8: the bytes themselves when they are well-formed UTF-8, else Latin-1. */
std::string decodeName (const uint8_t* bytes, size_t n, bool utf8Flag, const LogSink& log);

/** Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). */
bool isWellFormedUtf8 (const uint8_t* bytes, size_t n);

/** Refuses members no sound archive holds (too large, or compressed beyond what deflate can do) before any
    of their bytes are fetched. */
bool checkPlausible (const ArchiveEntry& entry, std::string& error);

/** The offset of a member's data from its 30-byte local header; false when the header is wrong or the
    offset would not fit in 64 bits. */
bool dataOffsetFromLocalHeader (const uint8_t* header, size_t n, const ArchiveEntry& entry,
                                int64_t& dataOffset, std::string& error);

/** Whether n bytes at offset lie inside an archive of the given length, without overflowing. */
bool liesWithin (int64_t offset, int64_t n, int64_t archiveLength);

/** The standard CRC-32. */
uint32_t crc32Of (const uint8_t* bytes, size_t n);

/** Where a member's bytes go, piece by piece as they come; returning false stops the read. */
using ByteSink = std::function<bool (const uint8_t* data, size_t n)>;

/** Turns a member's stored or deflated bytes, given piece by piece, into its contents, handed on to a sink
    in pieces of at most 64 KiB: memory stays flat whatever the member's size. Output past the declared size
    stops it at once; finish() checks the exact size and the CRC-32. After a failure error() tells why and
    every later call is refused. One thread at a time.
*/
class MemberExtractor final
{
public:
    MemberExtractor (const ArchiveEntry& entry, ByteSink sink);
    ~MemberExtractor();

    MemberExtractor (const MemberExtractor&) = delete;
    MemberExtractor& operator= (const MemberExtractor&) = delete;

    /** Takes the next compressed bytes; false when the member is refused or the sink stopped. */
    bool feed (const uint8_t* data, size_t n);

    /** After the last bytes: false when the size or the CRC-32 is not what the directory says. */
    bool finish();

    bool failed() const { return ! failure.empty(); }
    const std::string& error() const { return failure; }

private:
    bool inflatePiece (const uint8_t* data, size_t n);
    bool handOn (const uint8_t* data, size_t n);
    void fail (std::string text);

    ArchiveEntry entry;
    ByteSink sink;
    std::vector<uint8_t> chunk;
    struct Inflater;
    std::unique_ptr<Inflater> inflater;
    bool streamEnded = false;
    int64_t produced = 0;
    uint32_t crc = 0;
    std::string failure;
};

/** Random access to an archive's bytes (a file, a buffer, a server answering range requests). */
struct ByteSource
{
    virtual ~ByteSource() = default;

    /** The archive's length in bytes; nothing is asked for past it. */
    virtual int64_t size() const = 0;

    /** Reads up to n bytes at offset into out; returns what arrived (short at the end). */
    virtual bool read (int64_t offset, int64_t n, std::string& out) = 0;

    /** Hands exactly n bytes at offset to sink as they arrive. False with error when fewer arrive or the
        read fails; false with error left empty when the sink stopped it. This one reads 64 KiB pieces
        through read(); a source that can send one request for the whole range does so instead. */
    virtual bool stream (int64_t offset, int64_t n, const ByteSink& sink, std::string& error);
};

/** The central directory of a whole archive in a ByteSource (the local-archive reader). */
bool readDirectory (ByteSource& source, const std::string& archiveName, std::vector<ArchiveEntry>& entries,
                    std::string& error, const LogSink& log);

/** One member of an archive in a ByteSource, handed to sink as it is extracted: its local header, then its
    compressed bytes in one stream through the extractor. An offset or size that passes the source's length
    is refused before anything is asked for. False with the error text; the sink may have had part of the
    member by then, so a caller writing a file keeps it aside until this returns true. */
bool readEntry (ByteSource& source, const ArchiveEntry& entry, const ByteSink& sink, std::string& error);

/** The same, collected in memory: for members known to be small (tests, the fuzzer). */
bool readEntry (ByteSource& source, const ArchiveEntry& entry, std::string& out, std::string& error);

/** A ByteSource over bytes in memory. */
struct MemorySource final : ByteSource
{
    explicit MemorySource (const uint8_t* d, size_t n)
        : data (d)
        , length (n)
    {
    }
    int64_t size() const override { return (int64_t) length; }
    bool read (int64_t offset, int64_t n, std::string& out) override;

    const uint8_t* data;
    size_t length;
};
} // namespace hub::samples::zip
