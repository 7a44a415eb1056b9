/*
 * Checks the picture guard against real pictures from JUCE's PNG and JPEG writers and against PNG
 * headers rewritten to declare other sizes. It covers reading the declared size without decoding,
 * and refusing oversized, corrupt or cut-short input with a reason. It also checks that damaged
 * input decodes to an invalid image without ending the process, that cache file names are derived
 * from addresses, and that a decode is scaled down to the size it will be drawn at. The helpers
 * build every input in memory, so the decode tests touch neither the network nor the disk.
 */
#include "downloads/PictureGuard.h"
#include "PictureFixture.h"

#include <gtest/gtest.h>

using namespace hub;

namespace
{
// Any JUCE image format can be passed, so one helper makes both the PNG and the JPEG inputs.
juce::MemoryBlock encode (const juce::Image& image, juce::ImageFileFormat& format)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// One flat colour lets the decode tests compare any pixel against orange (255, 165, 0), allowing
// for JPEG's small rounding.
juce::Image picture (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    return image;
}

/** A real PNG whose header is rewritten to declare other dimensions (a decompression bomb's header). */
juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    juce::PNGImageFormat png;
    auto bytes = encode (picture (4, 4), png);
    auto* data = static_cast<juce::uint8*> (bytes.getData());

    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // so the big-endian width sits at bytes 16 to 19 and the height at 20 to 23. For 60000, i = 0
    // writes 60000 >> 24 = 0 and i = 3 writes the low byte.
    for (int i = 0; i < 4; ++i)
    {
        data[16 + i] = (juce::uint8) (width >> (24 - 8 * i));
        data[20 + i] = (juce::uint8) (height >> (24 - 8 * i));
    }

    return bytes;
}
} // namespace

TEST (PictureGuard, ReadsTheDeclaredSizeOfPngAndJpegPictures)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    const auto pngBytes = encode (picture (320, 180), png);
    const auto jpegBytes = encode (picture (300, 300), jpeg);

    // Both sizes come from the headers alone; the decode calls then confirm that the full pictures
    // still decode at their own size.
    EXPECT_EQ (PictureGuard::declaredSize (pngBytes.getData(), pngBytes.getSize()),
               juce::Rectangle<int> (320, 180));
    EXPECT_EQ (PictureGuard::declaredSize (jpegBytes.getData(), jpegBytes.getSize()),
               juce::Rectangle<int> (300, 300));
    EXPECT_EQ (PictureGuard::decode (pngBytes).getWidth(), 320);
    EXPECT_EQ (PictureGuard::decode (jpegBytes).getHeight(), 300);
}

TEST (PictureGuard, RefusesABombHeaderBeforeDecoding)
{
    // 60000 x 60000 would be 3.6 billion pixels. The refusal names the declared size, and decode
    // gives up on the picture.
    const auto bomb = pngDeclaring (60000, 60000);

    EXPECT_EQ (PictureGuard::refusal (bomb.getData(), bomb.getSize()), "declares 60000 x 60000");
    EXPECT_FALSE (PictureGuard::decode (bomb).isValid());

    // 8192 on a side is accepted, while 8193 on one side is refused even with the other side at
    // 10, so the bound holds per side and not only on the pixel count.
    const auto largest = pngDeclaring (8192, 8192);
    EXPECT_TRUE (PictureGuard::refusal (largest.getData(), largest.getSize()).isEmpty());

    const auto wide = pngDeclaring (8193, 10);
    EXPECT_FALSE (PictureGuard::refusal (wide.getData(), wide.getSize()).isEmpty());

    // 0xffffffff does not fit a signed 32-bit int; it must still be refused rather than read as a
    // small or negative width.
    const auto huge = pngDeclaring (0xffffffffu, 1);
    EXPECT_FALSE (PictureGuard::refusal (huge.getData(), huge.getSize()).isEmpty());
}

TEST (PictureGuard, CorruptAndCutShortPicturesAreRefused)
{
    juce::JPEGImageFormat jpeg;
    const auto whole = encode (picture (64, 64), jpeg);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } cases[] = {
        {"empty", {}},
        {"text", juce::MemoryBlock ("<html>not found</html>", 22)},
        {"png signature only", juce::MemoryBlock ("\x89PNG\r\n\x1a\n", 8)},
        {"jpeg start only", juce::MemoryBlock ("\xff\xd8\xff", 3)},
        {"jpeg cut before its frame header", juce::MemoryBlock (whole.getData(), 20)},
        {"zero-sized png", pngDeclaring (0, 0)},
    };

    // Every case needs both a refusal reason and an invalid decode, so neither path accepts what
    // the other rejects.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (PictureGuard::refusal (c.bytes.getData(), c.bytes.getSize()).isEmpty()) << c.name;
        EXPECT_FALSE (PictureGuard::decode (c.bytes).isValid()) << c.name;
    }
}

TEST (PictureGuard, CacheFileNamesStayInsideTheFolder)
{
    const struct
    {
        const char* address;
        const char* extension;
    } cases[] = {
        {"https://cdn.test/art/pic.PNG", "png"},
        {"https://cdn.test/art/pic.jpeg?w=400", "jpeg"},
        {"https://cdn.test/art/pic.webpx?w=400", "img"},
        {"https://cdn.test/art/pic", "img"},
        {"https://cdn.test/art/../../etc/passwd", "img"},
        {"https://cdn.test/art/x./..", "img"},
        {"https://cdn.test/a.b/c", "img"},
        {"https://cdn.test/a.%2f", "img"},
    };

    for (const auto& c : cases)
    {
        // The expected length is 33 plus the extension: 32 characters from the allowed set, then
        // the dot. For example, "png" gives 36.
        const auto name = PictureGuard::cacheFileName (c.address);
        // Only png and jpeg survive as extensions, lowercased. An unknown extension, none at all,
        // a dot in a directory, or an escaped slash all fall back to img.
        EXPECT_EQ (name.fromLastOccurrenceOf (".", false, false), c.extension) << c.address;
        EXPECT_EQ (name.length(), 33 + (int) std::strlen (c.extension)) << c.address;
        EXPECT_TRUE (name.containsOnly ("0123456789abcdefghijklmnopqrstuvwxyz.")) << c.address;

        // Resolved as a child of a folder, the name must land directly in that folder, so no
        // address can climb out with ".." or a slash.
        const juce::File folder ("/tmp/artwork");
        EXPECT_EQ (folder.getChildFile (name).getParentDirectory(), folder) << c.address;
    }

    // Addresses that differ only in the query get different files.
    EXPECT_NE (PictureGuard::cacheFileName ("https://cdn.test/a.png?v=1"),
               PictureGuard::cacheFileName ("https://cdn.test/a.png?v=2"));
}

TEST (PictureGuard, DamagedPicturesDecodeToNothingWithoutEndingTheProcess)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto pngBytes = encode (picture (64, 48), png);
    const auto jpegBytes = encode (picture (64, 48), jpeg);

    // The PNG ends with the 12-byte IEND chunk, and the pixel chunk's 4-byte CRC sits just before
    // it, so the byte 20 from the end is part of the compressed pixel data.
    auto flipped = pngBytes;
    static_cast<juce::uint8*> (flipped.getData())[flipped.getSize() - 20] ^= 0xff;

    // Four damaged inputs: a PNG cut at 40 bytes (past the 33 of signature and header, into the
    // pixel chunk), a PNG cut 30 bytes short of its end, the flipped copy, and a JPEG cut in half.
    // Each must give an invalid image.
    for (const auto& damaged : {juce::MemoryBlock (pngBytes.getData(), 40),
                                juce::MemoryBlock (pngBytes.getData(), pngBytes.getSize() - 30), flipped,
                                juce::MemoryBlock (jpegBytes.getData(), jpegBytes.getSize() / 2)})
        EXPECT_FALSE (PictureGuard::decode (damaged).isValid());

    // The undamaged PNG still decodes, which shows that the invalid results above come from the
    // damage.
    EXPECT_EQ (PictureGuard::decode (pngBytes).getPixelAt (3, 3), juce::Colours::orange);
}

TEST (PictureGuard, PicturesAreDecodedJustLargeEnoughToCoverWhereTheyAreDrawn)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        PictureSize drawnAtMost;
        int decodedWidth, decodedHeight;
    };

    // Each decode covers the drawn size, keeps the aspect ratio, rounds up and is never enlarged.
    // 1920 x 1080 in 430 x 387 scales by 387/1080 to 688 wide; 1080 x 1920 scales by 430/1080 to
    // 764.4 tall, rounded up to 765; 1920 x 1080 in 238 x 176 gives 312.9, so 313; 400 x 400 would
    // need 455 and stays 400.
    const Case cases[] = {
        {"wide png for a stage face", encode (picture (1920, 1080), png), {430, 387}, 688, 387},
        {"wide jpeg for a shelf cover", encode (picture (1920, 1080), jpeg), {238, 176}, 313, 176},
        {"tall png for a stage face", encode (picture (1080, 1920), png), {430, 387}, 430, 765},
        {"square jpeg for a card", encode (picture (1200, 1200), jpeg), {455, 132}, 455, 455},
        {"interlaced png for a stage face",
         test::plainPng (1920, 1080, juce::Colours::orange, true),
         {430, 387},
         688,
         387},
        {"a picture smaller than it is drawn", encode (picture (400, 400), png), {455, 132}, 400, 400},
        {"a picture drawn whole", encode (picture (640, 360), jpeg), PictureSize::whole(), 640, 360},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto decoded = PictureGuard::decode (c.bytes, c.drawnAtMost);

        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), c.decodedWidth);
        EXPECT_EQ (decoded.getHeight(), c.decodedHeight);

        // Scaled, not cropped or darkened: the middle and the corners keep the picture's colour.
        for (const auto& at :
             {juce::Point<int> (decoded.getWidth() / 2, decoded.getHeight() / 2), juce::Point<int> (0, 0),
              juce::Point<int> (decoded.getWidth() - 1, decoded.getHeight() - 1)})
        {
            const auto colour = decoded.getPixelAt (at.x, at.y);
            EXPECT_NEAR (colour.getRed(), 255, 3);
            EXPECT_NEAR (colour.getGreen(), 165, 3);
            EXPECT_NEAR (colour.getBlue(), 0, 3);
        }
    }
}
