#include "catalog/components/ShelfTile.h"

#include "catalog/StageRules.h"
#include "catalog/components/StageLook.h"
#include "downloads/ArtworkCache.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixColours.h"

using namespace StageLook;

namespace
{

// The largest a tile draws its cover, in points: it takes at most 9/20 of a 530-wide tile (the widest the
// stage lays a tile out), 176 high.
constexpr hub::PictureSize largestShelfCover{238, 176};
} // namespace

ShelfTile::ShelfTile (const juce::String& eyebrowText, const juce::String& nameText,
                      const juce::String& taglineText, juce::Colour tileColour)
    : FaceButton (nameText)
    , eyebrow (eyebrowText)
    , name (nameText)
    , tagline (taglineText)
    , colour (tileColour)
{
}

void ShelfTile::setPicture (hub::ArtworkCache* cacheToUse, const juce::String& url)
{
    cache = cacheToUse;
    pictureUrl = url;
    repaint();
}

bool ShelfTile::showsPicture() const
{
    return cache != nullptr && pictureUrl.isNotEmpty() &&
           cache->image (pictureUrl, hub::ui::inPixels (largestShelfCover, *this)).isValid();
}

void ShelfTile::paintButton (juce::Graphics& g, bool, bool down)
{
    auto area = getLocalBounds();
    g.setColour (surface.withAlpha (0.78f + 0.2f * hoverAmount()));
    g.fillRect (area);

    auto textRight = area.getRight() - 24;

    if (cache != nullptr && pictureUrl.isNotEmpty())
    {
        // The cover on the tile's right, fading into the tile under the texts.
        const auto picture = cache->image (pictureUrl, hub::ui::inPixels (largestShelfCover, *this));
        const auto columns = hub::shelfTileColumns (area.getWidth(), area.getHeight());
        const auto cover = area.withLeft (area.getX() + columns.coverX).toFloat();

        if (picture.isValid())
        {
            // Filling the cover crops the picture: without the clip its overflow spills left, under the
            // texts.
            g.saveState();
            g.reduceClipRegion (cover.toNearestInt());
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (0.85f + 0.15f * hoverAmount());
            g.drawImage (picture, cover, juce::RectanglePlacement::fillDestination);
            g.restoreState();
            juce::ColourGradient fadeIn (surface, cover.getX(), 0.0f, surface.withAlpha (0.0f),
                                         cover.getX() + cover.getWidth() * 0.6f, 0.0f, false);
            g.setGradientFill (fadeIn);
            g.fillRect (cover);
            textRight = area.getX() + columns.textRight;
        }
    }

    g.setColour (outline.interpolatedWith (colour, 0.5f * hoverAmount()));
    g.drawRect (area, 1);
    g.setColour (colour);
    g.fillRect (area.getX(), area.getY(), 3, area.getHeight());

    auto inner = area.reduced (24, 0).withRight (textRight);
    const auto compact = getHeight() < 120;
    auto y = compact ? 16 : 28;
    g.setFont (mono (10.0f, 2.0f));
    g.setColour (colour);
    g.drawText ("// " + eyebrow, inner.getX(), y, inner.getWidth(), 13, juce::Justification::centredLeft,
                false);
    y += compact ? 20 : 28;
    const auto nameFont = mono (16.0f, 1.0f);
    g.setFont (nameFont);
    g.setColour (juce::Colours::white.withMultipliedAlpha (down ? 0.7f : 1.0f));

    // Headlines are longer than product names: on a full-height tile they may take two lines.
    if (! compact && nameFont.getStringWidthFloat (name) > (float) inner.getWidth())
    {
        g.setFont (mono (14.0f, 0.6f));
        g.drawFittedText (name, inner.getX(), y - 8, inner.getWidth(), 40, juce::Justification::centredLeft,
                          2, 1.0f);
        y += 38;
    }
    else
    {
        // A compact tile has one line: a long headline takes a smaller face before it is cut.
        if (nameFont.getStringWidthFloat (name) > (float) inner.getWidth())
            g.setFont (mono (13.0f, 0.4f));

        g.drawText (name, inner.getX(), y, inner.getWidth(), 22, juce::Justification::centredLeft, true);
        y += 26;
    }

    g.setFont (mono (12.0f));
    g.setColour (textDim);
    g.drawText (tagline, inner.getX(), y, inner.getWidth(), 16, juce::Justification::centredLeft, true);
}
