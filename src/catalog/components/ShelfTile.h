#pragma once

#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hub
{
class ArtworkCache;
}

/** A shelf tile under the stage. */
class ShelfTile final : public FaceButton
{
public:
    ShelfTile (const juce::String& eyebrow, const juce::String& name, const juce::String& tagline,
               juce::Colour colour);
    /** A picture from the artwork cache on the tile's right (product artwork or a post's cover). */
    void setPicture (hub::ArtworkCache* cache, const juce::String& url);
    const juce::String& getPictureUrl() const noexcept { return pictureUrl; }
    bool showsPicture() const;

    const juce::String& getEyebrow() const noexcept { return eyebrow; }
    const juce::String& getName() const noexcept { return name; }
    const juce::String& getTagline() const noexcept { return tagline; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    juce::String eyebrow, name, tagline;
    juce::Colour colour;
    hub::ArtworkCache* cache = nullptr;
    juce::String pictureUrl;
};
