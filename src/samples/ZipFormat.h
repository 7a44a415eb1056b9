#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/** The ZIP structures the samples need, read from byte buffers: the end record (with zip64), the central
    directory and one member's data. Plain C++ and zlib only, so the same code runs in the fuzzer that has no
    framework. Every reader takes bytes from outside and checks each length before it reads.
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

/** Members above this are refused: they are extracted in memory. */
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

/** The offset of a member's data from its 30-byte local header; false when the header is wrong. */
bool dataOffsetFromLocalHeader (const uint8_t* header, size_t n, const ArchiveEntry& entry,
                                int64_t& dataOffset, std::string& error);

/** Stored or deflated bytes to the member's contents, with the exact-size and CRC-32 checks. */
bool extract (const uint8_t* compressed, size_t n, const ArchiveEntry& entry, std::string& out,
              std::string& error);

/** The standard CRC-32. */
uint32_t crc32Of (const uint8_t* bytes, size_t n);

/** Random access to an archive's bytes (a file, a buffer). */
struct ByteSource
{
    virtual ~ByteSource() = default;
    virtual int64_t size() const = 0;
    /** Reads up to n bytes at offset into out; returns what arrived (short at the end). */
    virtual bool read (int64_t offset, int64_t n, std::string& out) = 0;
};

/** The central directory of a whole archive in a ByteSource (the local-archive reader). */
bool readDirectory (ByteSource& source, const std::string& archiveName, std::vector<ArchiveEntry>& entries,
                    std::string& error, const LogSink& log);

/** One member of a whole archive in a ByteSource. */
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
