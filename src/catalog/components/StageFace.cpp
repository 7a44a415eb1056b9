/*
 * Draws a product's picture area in one of three states: the cached picture once it is decoded, a
 * dark box while the cache still loads it, or a drawn placeholder in the product's colour with
 * rings, caption and name. setProduct and setArtwork store what to show and repaint, and paint
 * picks the state again on each call from the cache's answers. lastDrawnArtwork records whether
 * the last paint drew the picture, which showsArtwork reports. Every box is bottom-aligned 40
 * above the component's bottom edge.
 */
#include "catalog/components/StageFace.h"

#include "catalog/components/StageLook.h"
#include "downloads/ArtworkCache.h"
#include "ui/DisplayWords.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixColours.h"

using namespace StageLook;

namespace
{

// The largest the face draws its picture, in points: the stage lays the face out at most 430 wide, and
// the picture box is at most 9/16 * 1.6 of that high.
constexpr hub::PictureSize largestFaceArtwork{430, 387};
} // namespace

void StageFace::setProduct (const juce::String& productName, juce::Colour productColour, bool isPack,
                            const juce::String& pictureCaption)
{
    name = productName;
    colour = productColour;
    pack = isPack;
    caption = pictureCaption;
    repaint();
}

void StageFace::setArtwork (hub::ArtworkCache* cacheToUse, const juce::String& url)
{
    // Repeated calls with the same cache and url change nothing, so no repaint is queued.
    if (cache == cacheToUse && artworkUrl == url)
        return;

    cache = cacheToUse;
    artworkUrl = url;
    repaint();
}

juce::Rectangle<float> StageFace::boxFor (float aspect) const
{
    // As wide as the face and at most as high; pictures taller than this are letterboxed over their
    // backdrop.
    const auto w = (float) getWidth();
    // Height cap: the space above the 40-high bottom strip, or 9/16 of the width times 1.6; for a
    // 430-wide face that is 387, the size largestFaceArtwork asks for.
    const auto tallest = juce::jmin ((float) getHeight() - 40.0f, w * 9.0f / 16.0f * 1.6f);
    // Under the cap the height follows the picture's aspect, e.g. 16:9 on a 400-wide face gives
    // 225; jmax keeps a zero or tiny aspect from dividing by zero.
    const auto h = juce::jmin (tallest, w / juce::jmax (0.1f, aspect));
    return {0.0f, (float) getHeight() - 40.0f - h, w, h};
}

void StageFace::paint (juce::Graphics& g)
{
    // Reset first so every early return below reports that no artwork was drawn.
    lastDrawnArtwork = false;

    if (name.isEmpty())
        return;

    // A url the cache reports as failed goes straight to the placeholder without requesting the
    // image.
    if (cache != nullptr && artworkUrl.isNotEmpty() && ! cache->hasFailed (artworkUrl))
    {
        // Requests the image at the largest size the face draws, converted by inPixels for this
        // component.
        const auto picture = cache->image (artworkUrl, hub::ui::inPixels (largestFaceArtwork, *this));

        if (picture.isValid())
        {
            paintArtwork (g, picture, cache->backdrop (artworkUrl));
            lastDrawnArtwork = true;
            return;
        }

        // Not decoded yet but still loading shows the dark box; an image that is neither valid nor
        // loading falls through to the placeholder.
        if (cache->isLoading (artworkUrl))
        {
            paintLoading (g);
            return;
        }
    }

    paintPlaceholder (g);
}

void StageFace::paintArtwork (juce::Graphics& g, const juce::Image& picture, const juce::Image& backdrop)
{
    // jmax keeps an image with zero height from dividing by zero.
    const auto aspect = (float) picture.getWidth() / (float) juce::jmax (1, picture.getHeight());
    const auto box = boxFor (aspect);

    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 32, {0, 24})
        .drawForRectangle (g, box.toNearestInt());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // With a backdrop, it fills the box and the picture is fitted centred at its own aspect over
    // it, so a capped tall picture shows backdrop at its sides; without one the picture fills the
    // box and is cropped.
    if (backdrop.isValid())
    {
        g.drawImage (backdrop, box, juce::RectanglePlacement::fillDestination);
        g.drawImage (picture, box, juce::RectanglePlacement::centred);
    }
    else
    {
        g.drawImage (picture, box, juce::RectanglePlacement::fillDestination);
    }

    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}

void StageFace::paintLoading (juce::Graphics& g)
{
    // The picture's aspect is unknown while it loads, so the box takes a 16:9 shape.
    const auto box = boxFor (16.0f / 9.0f);
    g.setColour (ink);
    g.fillRect (box);
    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}

void StageFace::paintPlaceholder (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    // Same rule as boxFor, but the cap is 9/16 of the width times 1.6 for a pack and 1.25
    // otherwise.
    const auto h = juce::jmin ((float) getHeight() - 40.0f, w * 9.0f / 16.0f * (pack ? 1.6f : 1.25f));
    const juce::Rectangle<float> box (0.0f, (float) getHeight() - 40.0f - h, w, h);

    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 32, {0, 24})
        .drawForRectangle (g, box.toNearestInt());

    juce::ColourGradient fill (colour.withMultipliedBrightness (0.55f), box.getX(), box.getY(),
                               OmbrixPalette::hub().deep, box.getRight(), box.getBottom(), false);
    fill.addColour (0.45, colour.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.8f));
    g.setGradientFill (fill);
    g.fillRect (box);

    // Rings around a point of light: the hub's mark, grown into a product face.
    const auto centre = box.getRelativePoint (0.68f, 0.36f);
    juce::ColourGradient glow (colour.withAlpha (0.55f), centre.x, centre.y, colour.withAlpha (0.0f),
                               centre.x + box.getWidth() * 0.6f, centre.y, true);
    g.setGradientFill (glow);
    g.fillRect (box);

    // The clip keeps the outer rings, which reach past the box, from drawing outside it.
    g.saveState();
    g.reduceClipRegion (box.toNearestInt());

    // Nine rings, each 0.07 of the box width further out, fade by 0.028 alpha per ring (0.272 for
    // ring 1, 0.048 for ring 9); only the innermost is 2 thick.
    for (int i = 1; i <= 9; ++i)
    {
        const auto r = box.getWidth() * 0.07f * (float) i;
        g.setColour (colour.withAlpha (0.30f - 0.028f * (float) i));
        g.drawEllipse (centre.x - r, centre.y - r, 2 * r, 2 * r, i == 1 ? 2.0f : 1.0f);
    }

    g.setColour (colour.brighter (0.6f));
    g.fillEllipse (centre.x - 5.0f, centre.y - 5.0f, 10.0f, 10.0f);
    g.restoreState();

    g.setFont (mono (10.0f, 2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawText (caption, box.reduced (20.0f).toNearestInt(), juce::Justification::topLeft, false);

    // The name's size comes from DisplayWords::fitSize, given 40 and the width inside the 20-point
    // margins.
    const auto size = DisplayWords::fitSize (name, 40.0f, box.getWidth() - 40.0f, false);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    // The name's rectangle starts 0.75 of its size above the 20-point bottom margin.
    DisplayWords::draw (
        g, name, {box.getX() + 20.0f, box.getBottom() - 20.0f - size * 0.75f, box.getWidth() - 40.0f, size},
        size);

    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}
