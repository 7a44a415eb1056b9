/*
 * Picture helpers for the artwork cache: isNear16by9 decides whether a picture gets a backdrop,
 * and makeBackdrop draws it. The folder functions look only at files directly in the folder, never
 * inside subfolders.
 */
#include "downloads/ArtworkPictures.h"

#include "platform/KnownFolders.h"

namespace ArtworkPictures
{
namespace
{
constexpr double wideRatio = 16.0 / 9.0;
constexpr double tolerance = 0.06;
} // namespace

bool isNear16by9 (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getHeight() < 1)
        return true;

    const auto ratio = (double) picture.getWidth() / (double) picture.getHeight();
    // The deviation is one minus the smaller ratio over the larger, so wide and tall shapes count
    // alike: 1920 x 1080 gives 0, while 4:3 gives 1 - 1.333 / 1.778 = 0.25, well past the
    // tolerance.
    const auto deviation = ratio > wideRatio ? 1.0 - wideRatio / ratio : 1.0 - ratio / wideRatio;
    return deviation <= tolerance;
}

juce::Image makeBackdrop (const juce::Image& picture)
{
    juce::Image filled (juce::Image::ARGB, 64, 36, true);

    if (picture.isValid())
    {
        juce::Graphics g (filled);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // fillDestination scales the picture to cover all 64 x 36 pixels, cropping what overflows,
        // so no empty bands are left.
        g.drawImageWithin (picture, 0, 0, 64, 36, juce::RectanglePlacement::fillDestination);
    }

    // The blur reads from filled and writes into this second image.
    juce::Image blurred (juce::Image::ARGB, 64, 36, true);
    juce::ImageConvolutionKernel kernel (9);
    kernel.createGaussianBlur (4.0f);
    kernel.applyToImage (blurred, filled, filled.getBounds());

    juce::Graphics g (blurred);
    g.fillAll (juce::Colours::black.withAlpha (0.4f));
    return blurred;
}

juce::File cacheFolder()
{
    return hub::platform::cacheFolder().getChildFile ("HubCache").getChildFile ("images");
}

juce::int64 sizeOnDisk (const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        total += file.getSize();

    return total;
}

int deleteFiles (const juce::File& folder)
{
    int deleted = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.deleteFile())
            ++deleted;

    return deleted;
}
} // namespace ArtworkPictures
