// libFuzzer entry: the bytes are a whole archive, read the way the hub reads a pack: its directory, then
// every member the whole way (local header, compressed bytes streamed in pieces, inflate, size and CRC-32),
// from a range source in memory that stands in for the server's range requests.
#include "samples/ZipFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
using namespace hub::samples::zip;

/** The archive's bytes behind range requests. Like a server, it answers a range in pieces of whatever size
    the connection brings; unlike one, it stops the run on any range that passes the archive's end, since
    the reader must never ask for one (offsets and sizes come from the archive and may be anything). */
struct InMemoryRanges final : ByteSource
{
    InMemoryRanges (const uint8_t* d, size_t n)
        : data (d)
        , length ((int64_t) n)
    {
    }

    int64_t size() const override { return length; }

    bool read (int64_t offset, int64_t n, std::string& out) override
    {
        mustLieWithin (offset, n);
        out.assign ((const char*) data + offset, (size_t) n);
        return true;
    }

    bool stream (int64_t offset, int64_t n, const ByteSink& sink, std::string&) override
    {
        mustLieWithin (offset, n);

        // Pieces of odd sizes, so the inflater meets its input cut at every kind of place.
        for (int64_t at = 0, piece = 1; at < n; at += piece, piece = piece * 3 % 8191 + 1)
        {
            piece = std::min (piece, n - at);

            if (! sink (data + offset + at, (size_t) piece))
                return false;
        }

        return true;
    }

    void mustLieWithin (int64_t offset, int64_t n) const
    {
        if (offset < 0 || n < 0 || offset > length || n > length - offset)
            __builtin_trap();
    }

    const uint8_t* data;
    int64_t length;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    InMemoryRanges source (data, size);
    std::vector<ArchiveEntry> entries;
    std::string error;

    if (! readDirectory (source, "fuzz.zip", entries, error, {}))
        return 0;

    size_t extracted = 0;

    for (const auto& entry : entries)
    {
        // Only counted, never kept: the read must hold to the declared size while it runs, not just at the
        // end.
        int64_t received = 0;
        const auto counted = [&] (const uint8_t*, size_t n)
        {
            received += (int64_t) n;

            if (received > entry.uncompressedSize)
                __builtin_trap();

            return true;
        };

        if (readEntry (source, entry, counted, error) && received != entry.uncompressedSize)
            __builtin_trap(); // a success must always give exactly the declared size

        if (++extracted == 64)
            break;
    }

    return 0;
}
