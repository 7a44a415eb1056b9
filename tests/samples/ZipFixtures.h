#pragma once

#include <DevData.h>
#include <juce_core/juce_core.h>
#include <zlib.h>

#include <cstring>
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

inline void put64 (std::string& zip, size_t at, juce::uint64 value)
{
    for (int i = 0; i < 8; ++i)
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
/** An archive of two members: "small.txt" (stored, "small\n") and "zeros.bin", `size` bytes deflated that
    are zeros but for the number of each 64 KiB block at its start (so they deflate about 1000:1, just inside
    what deflate can do, as a deflate bomb does). The member is deflated piece by piece, never held whole.
    declaredSize is what the directory and local header say of it (-1: the truth). */
inline std::string bombArchive (juce::int64 size, juce::int64 declaredSize = -1)
{
    std::string compressed;
    z_stream stream{};
    deflateInit2 (&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> block (65536), out (65536);
    uLong crc = crc32 (0L, nullptr, 0);

    for (juce::int64 done = 0, index = 0; done < size; ++index)
    {
        std::fill (block.begin(), block.end(), (unsigned char) 0);
        const auto n = (size_t) juce::jmin ((juce::int64) block.size(), size - done);
        std::memcpy (block.data(), &index, juce::jmin (n, sizeof (index)));
        crc = crc32 (crc, block.data(), (uInt) n);
        done += (juce::int64) n;
        stream.next_in = block.data();
        stream.avail_in = (uInt) n;

        do
        {
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();
            deflate (&stream, done == size ? Z_FINISH : Z_NO_FLUSH);
            compressed.append ((const char*) out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }

    deflateEnd (&stream);

    struct Member
    {
        std::string name, data;
        int method;
        juce::uint32 crc, size;
        juce::uint32 offset = 0;
    };

    const std::string small = "small\n";
    std::vector<Member> members{{"small.txt", small, 0,
                                 (juce::uint32) crc32 (0L, (const Bytef*) small.data(), (uInt) small.size()),
                                 (juce::uint32) small.size()},
                                {"zeros.bin", compressed, 8, (juce::uint32) crc,
                                 (juce::uint32) (declaredSize >= 0 ? declaredSize : size)}};

    std::string zip;
    const auto add16 = [&zip] (unsigned v) { zip.append ({(char) (v & 0xFF), (char) ((v >> 8) & 0xFF)}); };
    const auto add32 = [&] (juce::uint32 v)
    {
        add16 (v & 0xFFFF);
        add16 (v >> 16);
    };

    for (auto& m : members)
    {
        m.offset = (juce::uint32) zip.size();
        add32 (0x04034b50), add16 (20), add16 (0), add16 ((unsigned) m.method), add16 (0), add16 (0x21);
        add32 (m.crc), add32 ((juce::uint32) m.data.size()), add32 (m.size);
        add16 ((unsigned) m.name.size()), add16 (0);
        zip += m.name + m.data;
    }

    const auto directoryOffset = (juce::uint32) zip.size();

    for (const auto& m : members)
    {
        add32 (0x02014b50), add16 (20), add16 (20), add16 (0), add16 ((unsigned) m.method), add16 (0);
        add16 (0x21), add32 (m.crc), add32 ((juce::uint32) m.data.size()), add32 (m.size);
        add16 ((unsigned) m.name.size()), add16 (0), add16 (0), add16 (0), add16 (0), add32 (0),
            add32 (m.offset);
        zip += m.name;
    }

    const auto directorySize = (juce::uint32) zip.size() - directoryOffset;
    add32 (0x06054b50), add16 (0), add16 (0), add16 (2), add16 (2);
    add32 (directorySize), add32 (directoryOffset), add16 (0);
    return zip;
}
} // namespace hub::samples::ziptest
