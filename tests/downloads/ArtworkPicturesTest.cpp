/*
 * Checks the picture helpers without any network: which aspect ratios count as near 16:9, how the
 * backdrop of a plain white square comes out, and how the cache folder is found from the
 * environment, measured and emptied. Only files directly inside the folder are counted or deleted.
 */
#include "downloads/ArtworkPictures.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::test;

TEST (ArtworkPictures, OnlyPicturesFarFrom16by9GetABackdrop)
{
    const struct
    {
        int width, height;
        // Expected answer: 1920 x 1120 (about 1.71) still counts as near 16:9 (about 1.78), while
        // 1920 x 1150 (about 1.67) does not.
        bool near;
    } cases[] = {
        {1920, 1080, true},  {1920, 1120, true},  {1920, 1150, false},
        {1000, 1000, false}, {1080, 1920, false}, {3000, 1000, false},
    };

    for (const auto& c : cases)
        EXPECT_EQ (ArtworkPictures::isNear16by9 (juce::Image (juce::Image::RGB, c.width, c.height, true)),
                   c.near)
            << c.width << " x " << c.height;

    // An empty image counts as near, so it is never given a backdrop.
    EXPECT_TRUE (ArtworkPictures::isNear16by9 ({}));

    juce::Image square (juce::Image::RGB, 200, 200, true);
    square.clear (square.getBounds(), juce::Colours::white);
    const auto backdrop = ArtworkPictures::makeBackdrop (square);
    ASSERT_EQ (backdrop.getBounds(), juce::Rectangle<int> (64, 36));

    // White under 40 % black, blurred evenly in the middle.
    const auto middle = backdrop.getPixelAt (32, 18);
    // 153 is 255 x 0.6, which is white after the 40 % black. Alpha 255 shows that the backdrop is
    // opaque.
    EXPECT_NEAR (middle.getRed(), 153, 3);
    EXPECT_EQ (middle.getAlpha(), 255);
}

TEST (ArtworkPictures, FolderSizeAndClearCountOnlyTheFilesInTheFolder)
{
    TemporaryFolder home;
    // Both variables point at the temporary folder, so the cache folder lands inside it whichever
    // one the platform reads.
    ScopedEnvironmentVariable cache ("XDG_CACHE_HOME", home.path().getFullPathName().toStdString());
    ScopedEnvironmentVariable appData ("APPDATA", home.path().getFullPathName().toStdString());
    const auto folder = ArtworkPictures::cacheFolder();
    EXPECT_EQ (folder, home.path().getChildFile ("Ombrix/HubCache/images"));

    EXPECT_EQ (ArtworkPictures::sizeOnDisk (folder), 0);
    EXPECT_EQ (ArtworkPictures::deleteFiles (folder), 0);

    ASSERT_TRUE (folder.getChildFile ("inner").createDirectory());
    ASSERT_TRUE (folder.getChildFile ("a.png").replaceWithText ("12345"));
    ASSERT_TRUE (folder.getChildFile ("b.img").replaceWithText ("123"));
    ASSERT_TRUE (folder.getChildFile ("inner/c.png").replaceWithText ("1234567"));

    // 8 is the 5 bytes of a.png plus the 3 of b.img. The 7 bytes in the subfolder are neither
    // counted nor deleted.
    EXPECT_EQ (ArtworkPictures::sizeOnDisk (folder), 8);
    EXPECT_EQ (ArtworkPictures::deleteFiles (folder), 2);
    EXPECT_TRUE (folder.getChildFile ("inner/c.png").existsAsFile());
}
