#pragma once

#include "catalog/StageRules.h"
#include "ui/OmbrixColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the product stage's parts draw with: its font and the colours its rules name. Message thread. */
namespace StageLook
{
/** The colours the stage's parts draw with, read from the palette once. */
inline const juce::Colour accent = OmbrixPalette::hubAccent;
inline const juce::Colour textDim = OmbrixPalette::hub().textDim;
inline const juce::Colour light = OmbrixPalette::hub().text;
inline const juce::Colour outline = OmbrixPalette::hub().outline;
inline const juce::Colour background = OmbrixPalette::hub().background;
inline const juce::Colour ink = OmbrixPalette::hub().sunken;
inline const juce::Colour surface = OmbrixPalette::hub().surface;
inline const juce::Colour raised = OmbrixPalette::hub().raised;
inline const juce::Colour green = OmbrixPalette::green;
inline const juce::Colour amber = OmbrixPalette::amber;
inline const juce::Colour red = OmbrixPalette::red;

/** JetBrains Mono at a pixel size with a letter spacing in pixels. */
juce::Font mono (float size, float spacing = 0.0f);

/** The product's own colour (its record's accent text, else the table's colour for its id), or the
    fallback. */
juce::Colour productColourOr (const juce::String& accentText, const juce::String& id, juce::Colour fallback);

/** The colour a stage rule names; `product` is the product's own colour, dim when it has none. */
juce::Colour colourOf (hub::StageColour colour, const juce::String& accentText, const juce::String& id);
} // namespace StageLook
