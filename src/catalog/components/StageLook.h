#pragma once

#include "catalog/StageRules.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the product stage's parts draw with: its font and the colours its rules name. Message thread. */
namespace StageLook
{
/** JetBrains Mono at a pixel size with a letter spacing in pixels. */
juce::Font mono (float size, float spacing = 0.0f);

/** The product's own colour (its record's accent text, else the table's colour for its id), or the
    fallback. */
juce::Colour productColourOr (const juce::String& accentText, const juce::String& id, juce::Colour fallback);

/** The colour a stage rule names; `product` is the product's own colour, dim when it has none. */
juce::Colour colourOf (hub::StageColour colour, const juce::String& accentText, const juce::String& id);
} // namespace StageLook
