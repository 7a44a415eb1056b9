/*
 * Paints a button as its bare text in the cached monospaced font, with tight or wide letter
 * spacing, and picks its colour from an optional override, the emphasis flag, hover and pressed
 * state.
 */
#include "ui/WordButton.h"

#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

namespace
{
const juce::Colour accent = OmbrixPalette::hubAccent;
const juce::Colour textDim = OmbrixPalette::hub().textDim;
const juce::Colour textMuted = OmbrixPalette::hub().textMuted;
} // namespace

WordButton::WordButton (const juce::String& word, float sizeToUse, Spacing spacingToUse, bool emphasise)
    : FaceButton (word)
    , size (sizeToUse)
    , spacing (spacingToUse)
    , emphasised (emphasise)
{
}

void WordButton::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

juce::Font WordButton::font() const
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacingPixels());
}

int WordButton::preferredWidth() const
{
    return spacedTextWidth (font(), getButtonText(), spacingPixels()) + 1;
}

void WordButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // A colour set through setColour wins over the accent/textDim choice; hover blends toward
    // white by up to 75%, so hoverAmount 0.5 gives a 37.5% blend, and a disabled button ignores
    // both and uses textMuted.
    const auto base = colour.value_or (emphasised ? accent : textDim);
    auto shade =
        isEnabled() ? base.interpolatedWith (juce::Colours::white, 0.75f * hoverAmount()) : textMuted;

    // Pressing halves nothing but fades whatever shade was chosen to 70% of its alpha, the muted
    // disabled one included.
    if (down)
        shade = shade.withMultipliedAlpha (0.7f);

    g.setFont (font());
    g.setColour (shade);
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centredLeft, false);
}
