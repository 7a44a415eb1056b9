/*
 * Holds one shared copy of the sign-in backdrop, decoded from the embedded PNG on first request
 * and kept for later calls. drawHubMark draws the hub's ring-and-dot mark centred in the largest
 * square that fits the given area.
 */
#include "ui/HubAssetCache.h"

#include "HubBinaryData.h"

JUCE_IMPLEMENT_SINGLETON (HubAssetCache)

HubAssetCache::~HubAssetCache()
{
    clearSingletonInstance();
}

const juce::Image& HubAssetCache::signInBackdrop()
{
    if (! backdropDecoded)
    {
        // Set before decoding, so a decode that yields a null image is not tried again on every
        // call.
        backdropDecoded = true;
        backdrop = juce::ImageFileFormat::loadFrom (HubBinaryData::signinbackdrop_png,
                                                    (size_t) HubBinaryData::signinbackdrop_pngSize);
    }

    return backdrop;
}

void drawHubMark (juce::Graphics& g, juce::Rectangle<float> square, juce::Colour colour)
{
    const auto side = juce::jmin (square.getWidth(), square.getHeight());
    const auto box = square.withSizeKeepingCentre (side, side);
    // The stroke is 14% of the side but never under 1.5 px. Shrinking by half the stroke keeps the
    // ring inside the square.
    const auto stroke = juce::jmax (1.5f, side * 0.14f);

    g.setColour (colour);
    g.drawEllipse (box.reduced (stroke * 0.5f), stroke);

    g.fillEllipse (box.withSizeKeepingCentre (side * 0.32f, side * 0.32f));
}
