#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The large "display word" headings: fitting a word to a width, spreading it across one, and placing it so
    that the tops of its capitals meet the top of its box. Message thread (fonts). */
namespace DisplayWords
{
/** The smallest size a large heading shrinks to. */
inline constexpr float largeHeadingFloor = 72.0f;

/** Shrink steps of one point tried after the proportional estimate. */
inline constexpr int maxShrinkSteps = 8;

/** The width of a text in the display font at a size, without the tracking after its last letter. */
float measure (const juce::String& text, float size);

/** Width of the text at a size, as measure() gives it. */
using Measurer = std::function<float (float size)>;

/** The size at which a text fits a width: kept when it fits (or when width, size or text is empty),
    otherwise the proportional estimate (raised to 72 for a large heading), then at most 8 one-point steps
    down until it fits or a large heading reaches 72. Never below 1. measureAt is asked for widths;
    stepsTaken, when given, receives the number of one-point steps. */
float fitSize (const juce::String& text, float size, float width, bool largeHeading,
               const Measurer& measureAt, int* stepsTaken = nullptr);

/** fitSize with the display font's own measurement. */
float fitSize (const juce::String& text, float size, float width, bool largeHeading);

/** The letter spacing (pixels) that spreads a text of the given natural width across a target width:
    (width - natural) / (characters - 1), used only between -0.03 and 0.08 of the size; otherwise (and
    for fewer than two characters) the normal tracking of -0.03 of the size. */
float spreadSpacing (int characters, float size, float naturalWidth, float targetWidth);

/** Draws a display word at a size with its capitals' tops on the box's top. */
void draw (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float size,
           juce::Justification horizontal = juce::Justification::left);
} // namespace DisplayWords
