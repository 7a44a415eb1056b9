// libFuzzer entry: the bytes are a whole archive on disk, read as the local-archive reader reads it.
#include "samples/ZipFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace hub::samples::zip;
    MemorySource source (data, size);
    std::vector<ArchiveEntry> entries;
    std::string error;

    if (! readDirectory (source, "fuzz.zip", entries, error, {}))
        return 0;

    size_t extracted = 0;

    for (const auto& entry : entries)
    {
        std::string bytes;

        if (readEntry (source, entry, bytes, error) && bytes.size() != (size_t) entry.uncompressedSize)
            __builtin_trap(); // a success must always give exactly the declared size

        if (++extracted == 64)
            break;
    }

    return 0;
}
