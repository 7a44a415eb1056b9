#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hub
{
class ArtworkCache;
}

/** The artwork area: the product's picture from the artwork cache, a dark box while it loads, and the
    product's colour treatment when it has none (or it failed). */
class StageFace final : public juce::Component
{
public:
    /** The product's name and colour; a pack's drawn picture is taller. The caption is the drawn picture's
        eyebrow ("// SAMPLE PACK"). */
    void setProduct (const juce::String& name, juce::Colour colour, bool isPack, const juce::String& caption);
    void setArtwork (hub::ArtworkCache* cache, const juce::String& url);
    void paint (juce::Graphics&) override;

    const juce::String& getArtworkUrl() const noexcept { return artworkUrl; }

    /** True when the last paint drew the product's picture. */
    bool showsArtwork() const noexcept { return lastDrawnArtwork; }

private:
    juce::Rectangle<float> boxFor (float aspect) const;
    void paintArtwork (juce::Graphics&, const juce::Image& picture, const juce::Image& backdrop);
    void paintLoading (juce::Graphics&);
    void paintPlaceholder (juce::Graphics&);

    juce::String name, caption;
    juce::Colour colour;
    bool pack = false;
    hub::ArtworkCache* cache = nullptr;
    juce::String artworkUrl;
    bool lastDrawnArtwork = false;
};
