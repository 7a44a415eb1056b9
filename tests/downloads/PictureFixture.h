#pragma once

#include "support/LocalService.h"

#include <juce_graphics/juce_graphics.h>

#if ! JUCE_WINDOWS
#include <sys/resource.h>
#endif

namespace hub::test
{
/** Pictures in memory and on the local service, for the artwork and scene cache tests. */
inline juce::MemoryBlock encodedPicture (int width, int height, juce::Colour colour, bool jpeg = false)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;

    if (jpeg)
        juce::JPEGImageFormat().writeImageToStream (image, out);
    else
        juce::PNGImageFormat().writeImageToStream (image, out);

    return out.getMemoryBlock();
}

/** A PNG of one colour written row by row, so that even 8192 x 8192 (a picture of a few hundred KB that
    decodes to 256 MB) is made in a moment without its pixels ever being in memory. Interlaced (Adam7) when
    asked: JUCE's own writer never makes those. */
inline juce::MemoryBlock plainPng (int width, int height, juce::Colour colour, bool interlaced = false)
{
    const auto crc = [] (const juce::uint8* bytes, size_t size)
    {
        juce::uint32 value = 0xffffffffu;

        for (size_t i = 0; i < size; ++i)
        {
            value ^= bytes[i];

            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
        }

        return value ^ 0xffffffffu;
    };

    juce::MemoryOutputStream png;
    const auto chunk = [&] (const char* type, const juce::MemoryBlock& data)
    {
        juce::MemoryBlock typed (type, 4);
        typed.append (data.getData(), data.getSize());
        png.writeIntBigEndian ((int) data.getSize());
        png.write (typed.getData(), typed.getSize());
        png.writeIntBigEndian (
            (int) crc (static_cast<const juce::uint8*> (typed.getData()), typed.getSize()));
    };

    const juce::uint8 signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    png.write (signature, sizeof (signature));

    juce::MemoryOutputStream header;
    header.writeIntBigEndian (width);
    header.writeIntBigEndian (height);
    const juce::uint8 rgb8[] = {8, 2, 0, 0, (juce::uint8) (interlaced ? 1 : 0)}; // 8 bits, RGB, deflate
    header.write (rgb8, sizeof (rgb8));
    chunk ("IHDR", header.getMemoryBlock());

    juce::MemoryOutputStream pixels;

    {
        juce::GZIPCompressorOutputStream deflated (pixels, 9); // zlib's own format, as PNG wants
        std::vector<juce::uint8> row ((size_t) width * 3 + 1, 0);

        for (int x = 0; x < width; ++x)
        {
            row[(size_t) x * 3 + 1] = colour.getRed();
            row[(size_t) x * 3 + 2] = colour.getGreen();
            row[(size_t) x * 3 + 3] = colour.getBlue();
        }

        // Adam7's seven passes, each a smaller picture of every n-th pixel of every m-th row.
        struct Pass
        {
            int x0, y0, dx, dy;
        };
        const auto passes = interlaced
                                ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                                : std::vector<Pass>{{0, 0, 1, 1}};

        for (const auto& pass : passes)
        {
            const auto passWidth = (width - pass.x0 + pass.dx - 1) / pass.dx;
            const auto passHeight = (height - pass.y0 + pass.dy - 1) / pass.dy;

            for (int y = 0; passWidth > 0 && y < passHeight; ++y)
                deflated.write (row.data(), (size_t) passWidth * 3 + 1);
        }
    }

    chunk ("IDAT", pixels.getMemoryBlock());
    chunk ("IEND", {});
    return png.getMemoryBlock();
}

/** A real 4 x 4 PNG whose header declares other dimensions: a decompression bomb's header. */
inline juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    auto bytes = encodedPicture (4, 4, juce::Colours::orange);
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    for (int i = 0; i < 4; ++i)
    {
        data[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
        data[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
    }

    return bytes;
}

/** The process's peak resident memory in KiB. */
#if JUCE_WINDOWS
long peakResidentKiB(); // the peak working set, from the process's memory counters
#else
inline long peakResidentKiB()
{
    rusage usage{};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

/** A local-service test that can put files of its own on the service (under a folder of its own in the
    service's file tree, removed afterwards). */
class PictureServiceTest : public LocalServiceTest
{
protected:
    ~PictureServiceTest() override { servedFolder().deleteRecursively(); }

    juce::File servedFolder() const
    {
        return service.dataFolder()
            .getChildFile ("files")
            .getChildFile ("picture-tests")
            .getChildFile (unique);
    }

    /** Serves the bytes at a path of this test; returns the address. A later call for the same name
        replaces the file with a newer modification time, so its entity tag changes. */
    juce::String serve (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = servedFolder().getChildFile (name);
        file.getParentDirectory().createDirectory();
        const auto previous = file.existsAsFile() ? file.getLastModificationTime() : juce::Time();
        file.replaceWithData (bytes.getData(), bytes.getSize());

        if (previous != juce::Time())
            file.setLastModificationTime (previous + juce::RelativeTime::seconds (10));

        return service.fileUrl ("picture-tests/" + unique + "/" + name);
    }

    juce::String pathOf (const juce::String& name) const
    {
        return "/files/picture-tests/" + unique + "/" + name;
    }

    TemporaryFolder cacheRoot;
    const juce::String unique = juce::Uuid().toDashedString();
};
} // namespace hub::test
