/*
 * Reads the width and height a PNG or JPEG header declares, and hands bytes to PictureDecoders
 * only after refusal finds both sides within 1 to maximumSide. declaredSize tries the PNG layout
 * first, then walks JPEG marker segments up to the first frame header; decode and decodeFile both
 * pass through refusal. cacheFileName stands apart and turns an address into a file name.
 */
#include "downloads/PictureGuard.h"

#include "downloads/PictureDecoders.h"

#include "platform/Crypto.h"

namespace hub::PictureGuard
{
namespace
{
juce::uint32 bigEndian32 (const juce::uint8* bytes)
{
    return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) |
           ((juce::uint32) bytes[2] << 8) | (juce::uint32) bytes[3];
}

int bigEndian16 (const juce::uint8* bytes)
{
    return (bytes[0] << 8) | bytes[1];
}

// The fixed layout is 8 signature bytes, a 4-byte chunk length, "IHDR" at offset 12, then width at
// 16 and height at 20, so 24 bytes are the least that can carry a size.
std::optional<juce::Rectangle<int>> pngSize (const juce::uint8* bytes, size_t size)
{
    static const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

    // The signature, then the IHDR chunk: length (13), "IHDR", width, height.
    if (size < 24 || std::memcmp (bytes, signature, sizeof (signature)) != 0 ||
        std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;

    const auto width = bigEndian32 (bytes + 16);
    const auto height = bigEndian32 (bytes + 20);

    // Values past the int range come back as the largest int instead of being cast to a negative
    // number, so refusal still turns them down as too large.
    if (width > 0x7fffffffu || height > 0x7fffffffu)
        return juce::Rectangle<int> (0x7fffffff, 0x7fffffff);

    return juce::Rectangle<int> ((int) width, (int) height);
}

std::optional<juce::Rectangle<int>> jpegSize (const juce::uint8* bytes, size_t size)
{
    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return std::nullopt;

    size_t position = 2;

    while (position + 4 <= size)
    {
        if (bytes[position] != 0xff)
            return std::nullopt;

        const auto marker = bytes[position + 1];

        if (marker == 0xff)
        {
            ++position; // fill byte
            continue;
        }

        // SOI, the restart markers and TEM stand alone with no length field, so only their two
        // marker bytes are skipped.
        if (marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
        {
            position += 2;
            continue;
        }

        // The length counts its own two bytes but not the marker, hence the minimum of 2 and the
        // step of 2 + length.
        const auto length = (size_t) bigEndian16 (bytes + position + 2);

        if (length < 2)
            return std::nullopt;

        // Start-of-frame markers (all but DHT, JPG and DAC) carry precision, height and width.
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (startOfFrame)
        {
            if (position + 9 > size || length < 7)
                return std::nullopt;

            // After FF Cn come length (2 bytes), precision (1), height (2) and width (2): for a
            // frame header at offset 2, height is read from bytes 7 and 8 and width from 9 and 10.
            return juce::Rectangle<int> (bigEndian16 (bytes + position + 7),
                                         bigEndian16 (bytes + position + 5));
        }

        if (marker == 0xda || marker == 0xd9) // image data or end before any frame header
            return std::nullopt;

        position += 2 + length;
    }

    return std::nullopt;
}
} // namespace

std::optional<juce::Rectangle<int>> declaredSize (const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;

    const auto* bytes = static_cast<const juce::uint8*> (data);

    if (auto png = pngSize (bytes, size))
        return png;

    return jpegSize (bytes, size);
}

juce::String refusal (const void* data, size_t size)
{
    const auto declared = declaredSize (data, size);

    if (! declared.has_value())
        return "not a PNG or JPEG picture";

    if (declared->getWidth() < 1 || declared->getHeight() < 1 || declared->getWidth() > maximumSide ||
        declared->getHeight() > maximumSide)
        return "declares " + juce::String (declared->getWidth()) + " x " +
               juce::String (declared->getHeight());

    return {};
}

juce::Image decode (const juce::MemoryBlock& bytes, PictureSize drawnAtMost)
{
    if (refusal (bytes.getData(), bytes.getSize()).isNotEmpty())
        return {};

    // Not JUCE's loaders: built against the system libraries they crash on a damaged picture.
    const auto* first = static_cast<const juce::uint8*> (bytes.getData());
    // The header check has passed, so at least 4 bytes are there; a PNG starts with 0x89, a JPEG
    // with 0xff.
    return first[0] == 0x89 ? PictureDecoders::decodePng (bytes.getData(), bytes.getSize(), drawnAtMost)
                            : PictureDecoders::decodeJpeg (bytes.getData(), bytes.getSize(), drawnAtMost);
}

juce::Image decodeFile (const juce::File& file, PictureSize drawnAtMost)
{
    // Cached pictures are at most a few MiB; a file far larger was not written by the caches.
    constexpr juce::int64 largestFile = 32 * 1024 * 1024;
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || file.getSize() > largestFile || ! file.loadFileAsData (bytes))
        return {};

    return decode (bytes, drawnAtMost);
}

juce::String cacheFileName (const juce::String& address)
{
    const auto beforeQuery = address.upToFirstOccurrenceOf ("?", false, false);
    auto extension = beforeQuery.fromLastOccurrenceOf (".", false, false).toLowerCase();

    if (extension.isEmpty() || extension.length() > 4 ||
        ! extension.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789"))
        extension = "img";

    const auto utf8 = address.toUTF8();
    // The hash covers the whole address, query included, leaving out the terminating null.
    const auto hash = platform::sha256Hex (utf8.getAddress(), utf8.sizeInBytes() - 1).substring (0, 32);
    return hash + "." + extension;
}
} // namespace hub::PictureGuard
