#pragma once

#include <DevData.h>
#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace hub::samples::ziptest
{
/** Archives made in a test, and the byte surgery that turns them into the broken ones. */
inline devservice::ZipMember member (const std::string& name, const std::string& data, bool deflate = true)
{
    devservice::ZipMember m;
    m.nameBytes = name;
    m.data = juce::MemoryBlock (data.data(), data.size());
    m.deflate = deflate;
    return m;
}

inline std::string zipOf (const std::vector<devservice::ZipMember>& members, bool zip64 = false)
{
    const auto block = devservice::buildZip (members, zip64);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** The offset of the index-th header with the signature "PK" a b. */
inline size_t findSignature (const std::string& zip, char a, char b, int index = 0)
{
    const std::string signature{'P', 'K', a, b};
    size_t at = 0;

    for (int i = 0; i <= index; ++i)
    {
        at = zip.find (signature, i == 0 ? 0 : at + 1);

        if (at == std::string::npos)
            return at;
    }

    return at;
}

inline void put16 (std::string& zip, size_t at, unsigned value)
{
    zip[at] = (char) (value & 0xFF);
    zip[at + 1] = (char) ((value >> 8) & 0xFF);
}

inline void put32 (std::string& zip, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        zip[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xFF);
}

inline juce::uint32 get32 (const std::string& zip, size_t at)
{
    juce::uint32 value = 0;

    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (unsigned char) zip[at + (size_t) i];

    return value;
}

/** Some bytes that deflate well but not trivially. */
inline std::string someAudio (size_t n, int seed = 1)
{
    std::string bytes (n, '\0');
    juce::Random random (seed);

    for (size_t i = 0; i < n; ++i)
        bytes[i] = (char) ((int) ((i / 7) % 13) + random.nextInt (4));

    return bytes;
}
} // namespace hub::samples::ziptest
