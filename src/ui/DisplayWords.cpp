/*
 * Measures, sizes, spaces and places the large headings in the display font. fitSize makes one
 * proportional guess and then shrinks in one-point steps, asking the injected measurer for widths
 * so it can be driven without fonts. draw lifts the text box so the capitals start at the box's
 * top.
 */
#include "ui/DisplayWords.h"

#include "ui/OmbrixFontCache.h"

#include <cmath>

namespace DisplayWords
{
float measure (const juce::String& text, float size)
{
    const auto font = OmbrixFontCache::displayFont (size);
    // Extra kerning is added after every glyph, including the last. It is taken off once so a
    // non-empty text ends at its last letter.
    const auto trailing = font.getExtraKerningFactor() * font.getHeight();
    return font.getStringWidthFloat (text) - (text.isNotEmpty() ? trailing : 0.0f);
}

float fitSize (const juce::String& text, float size, float width, bool largeHeading,
               const Measurer& measureAt, int* stepsTaken)
{
    if (stepsTaken != nullptr)
        *stepsTaken = 0;

    if (width <= 0.0f || size <= 0.0f || text.isEmpty())
        return size;

    const auto natural = measureAt (size);

    if (natural <= width)
        return size;

    // Example: size 100, width 300 and natural width 400 give floor(75.0) = 75.
    auto estimate = std::floor (size * width / natural);

    if (largeHeading && estimate < largeHeadingFloor)
        estimate = largeHeadingFloor;

    // Keeps the size from growing when a large heading's floor of 72 lies above a smaller
    // requested size.
    auto fitted = juce::jmin (size, estimate);

    for (int step = 0; step < maxShrinkSteps; ++step)
    {
        // After maxShrinkSteps the current size is returned even if it still overflows.
        if (measureAt (fitted) <= width || (largeHeading && fitted <= largeHeadingFloor))
            break;

        fitted -= 1.0f;

        if (stepsTaken != nullptr)
            ++*stepsTaken;
    }

    // A very narrow width can make the estimate 0 or less; the result never drops under 1.
    return juce::jmax (1.0f, fitted);
}

float fitSize (const juce::String& text, float size, float width, bool largeHeading)
{
    return fitSize (text, size, width, largeHeading, [&text] (float s) { return measure (text, s); });
}

float spreadSpacing (int characters, float size, float naturalWidth, float targetWidth)
{
    const auto normal = OmbrixFontCache::displayTracking * size;

    if (characters < 2)
        return normal;

    const auto spacing = (targetWidth - naturalWidth) / (float) (characters - 1);
    // Example: 5 characters, size 100, natural width 400 and target 420 give 5 px, within -3..8,
    // so it is used. A target of 500 gives 25 px, so the normal tracking is returned.
    return spacing >= -0.03f * size && spacing <= 0.08f * size ? spacing : normal;
}

void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
           juce::Justification horizontal)
{
    const auto font = OmbrixFontCache::displayFont (size);
    // Moves the text up by the cap ratio of the font height so the tops of the capitals sit on
    // box.getY().
    const auto top = box.getY() - OmbrixFontCache::capRatio() * font.getHeight();
    g.setFont (font);
    g.drawText (text, juce::Rectangle<float> (box.getX(), top, box.getWidth(), font.getHeight()),
                horizontal.getOnlyHorizontalFlags() | juce::Justification::top, false);
}
} // namespace DisplayWords
