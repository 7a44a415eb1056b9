/*
 * Small helpers the stage's parts share: mono takes the spaced monospaced font from the font
 * cache, productColourOr forwards to OmbrixColours, and colourOf maps a stage colour to a palette
 * colour.
 */
#include "catalog/components/StageLook.h"

#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"


namespace StageLook
{
juce::Font mono (float size, float spacing)
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacing);
}

juce::Colour productColourOr (const juce::String& accentText, const juce::String& id, juce::Colour fallback)
{
    return OmbrixColours::productColour (accentText, id, fallback);
}

juce::Colour colourOf (hub::StageColour colour, const juce::String& accentText, const juce::String& id)
{
    switch (colour)
    {
        case hub::StageColour::product:
            // A product with no colour of its own draws in textDim.
            return productColourOr (accentText, id, textDim);
        case hub::StageColour::amber:
            return amber;
        case hub::StageColour::green:
            return green;
        case hub::StageColour::accent:
            return accent;
        case hub::StageColour::red:
            return red;
        case hub::StageColour::dim:
            return textDim;
    }

    // Reached only for a value outside the listed enumerators, which also falls back to textDim.
    return textDim;
}
} // namespace StageLook
