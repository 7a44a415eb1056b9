// The shared budget of decoded pictures: the pictures of a page left go once the page shown was drawn.

#include "downloads/DecodedPictures.h"

#include <gtest/gtest.h>

namespace
{
juce::Image square (int side)
{
    return juce::Image (juce::Image::ARGB, side, side, true);
}

TEST (DecodedPicturesTest, OnlyThePicturesAskedForSinceTheNewestShowingBeganStay)
{
    hub::DecodedPictures pictures;
    pictures.keep ("left page", square (100));      // 40000 bytes
    pictures.keep ("both pages", square (50));      // 10000 bytes
    pictures.keep ("an earlier page", square (10)); // 400 bytes

    pictures.beginShowing();
    ASSERT_TRUE (pictures.find ("an earlier page").isValid());
    pictures.beginShowing(); // a page passed through before anything was let go
    ASSERT_TRUE (pictures.find ("both pages").isValid());
    pictures.keep ("new page", square (20)); // 1600 bytes
    pictures.forgetUnshown();

    EXPECT_FALSE (pictures.find ("left page").isValid());
    EXPECT_FALSE (pictures.find ("an earlier page").isValid());
    EXPECT_TRUE (pictures.find ("both pages").isValid());
    EXPECT_TRUE (pictures.find ("new page").isValid());
    EXPECT_EQ (pictures.bytesHeld(), 11600);

    // Kept again, a picture let go counts from the showing it was kept in.
    pictures.keep ("left page", square (100));
    pictures.forgetUnshown();
    EXPECT_EQ (pictures.bytesHeld(), 51600);
}
} // namespace
