#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Colour rules shared by every screen: text contrast, the hover step and the per-product accents. Pure;
    any thread. */
namespace OmbrixColours
{
/** WCAG relative luminance of the colour's RGB (alpha ignored), 0..1. */
double relativeLuminance (juce::Colour colour);

/** WCAG contrast ratio: (lighter luminance + 0.05) / (darker luminance + 0.05), 1..21. */
double contrastRatio (juce::Colour a, juce::Colour b);

/** The text colour to draw on a background: the given one when it contrasts at least as well as its RGB
    inverse, else the inverse (alpha kept). */
juce::Colour readableOn (juce::Colour text, juce::Colour background);

/** A hover highlight: the colour moved toward another by a step of 13 / (their brightness difference in
    0..255), never beyond the full step. */
juce::Colour hoverStep (juce::Colour base, juce::Colour toward);

//==============================================================================
/** The colour of an accent key of the product table ("accentKoppa" ...); nothing for an unknown key. */
std::optional<juce::Colour> accentForKey (const juce::String& key);

/** The accent key of a product id, case-insensitive ("lunet" -> "accentSorrel"); empty when unknown. */
juce::String accentKeyForProduct (const juce::String& productId);

/** The table colour of a product id; nothing for an unknown id. */
std::optional<juce::Colour> productAccent (const juce::String& productId);

/** A record's accent text read as a colour: trimmed, leading "#" removed, then exactly six hexadecimal
    digits give that colour, opaque; anything else gives nothing. */
std::optional<juce::Colour> parseAccentText (const juce::String& text);

/** The colour a product is drawn in: its record's accent text, else the table, else the fallback. */
juce::Colour productColour (const juce::String& accentText, const juce::String& productId,
                            juce::Colour fallback);
} // namespace OmbrixColours
