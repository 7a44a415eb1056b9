/*
 * Colour helpers for the UI. They provide contrast measures used to choose readable text, a hover
 * step of fixed perceived brightness, and product accents found through a product-to-key table and
 * a key-to-colour table. productColour tries an accent given as hex text first, then the product's
 * table accent, then the caller's fallback.
 */
#include "ui/OmbrixColours.h"

#include <cmath>

namespace OmbrixColours
{
namespace
{
struct AccentKey
{
    const char* key;
    juce::uint32 argb;
};

// Accent keys mapped to ARGB values, looked up by exact, case-sensitive match.
constexpr AccentKey accentTable[] = {
    {"accentKoppa", 0xff7c5cff},  {"accentDrosk", 0xffff6a1f},  {"accentBrel", 0xffc4f63c},
    {"accentVarnel", 0xff5dcaa5}, {"accentTamber", 0xffe8384f}, {"accentEchon", 0xffd4009d},
    {"accentFarrow", 0xff4dd6e8}, {"accentSorrel", 0xff5b6cff},
};

struct ProductKey
{
    const char* productId;
    const char* key;
};

// The lunet product is drawn in the sorrel colour; no product id is "sorrel".
constexpr ProductKey productTable[] = {
    {"koppa", "accentKoppa"},   {"drosk", "accentDrosk"},   {"brel", "accentBrel"},
    {"varnel", "accentVarnel"}, {"tamber", "accentTamber"}, {"echon", "accentEchon"},
    {"farrow", "accentFarrow"}, {"lunet", "accentSorrel"},
};

// Converts an 8-bit sRGB channel to linear light: a straight line near black and a 2.4 power curve
// above it.
double channelLuminance (juce::uint8 value)
{
    const auto c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}
} // namespace

double relativeLuminance (juce::Colour colour)
{
    // The weights favour green, so pure green counts far brighter than pure blue; white gives 1
    // and black gives 0.
    return 0.2126 * channelLuminance (colour.getRed()) + 0.7152 * channelLuminance (colour.getGreen()) +
           0.0722 * channelLuminance (colour.getBlue());
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto la = relativeLuminance (a), lb = relativeLuminance (b);
    // The result is always at least 1, and argument order does not matter; white against black
    // gives 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour readableOn (juce::Colour text, juce::Colour background)
{
    // Only the colour channels are inverted and alpha is kept. On a tie, the original text colour
    // wins.
    const auto inverse =
        juce::Colour ((juce::uint8) (255 - text.getRed()), (juce::uint8) (255 - text.getGreen()),
                      (juce::uint8) (255 - text.getBlue()), text.getAlpha());
    return contrastRatio (text, background) >= contrastRatio (inverse, background) ? text : inverse;
}

juce::Colour hoverStep (juce::Colour base, juce::Colour toward)
{
    // The difference in perceived brightness, on a 0 to 255 scale.
    const auto difference =
        std::abs (base.getPerceivedBrightness() - toward.getPerceivedBrightness()) * 255.0f;

    // Equal brightness returns base unchanged, which also avoids dividing by zero.
    if (difference <= 0.0f)
        return base;

    // The blend fraction is 13 over the difference, capped at 1. For example, a difference of 52
    // blends 0.25 of the way, and any difference under 13 goes all the way to toward.
    return base.interpolatedWith (toward, juce::jmin (1.0f, 13.0f / difference));
}

//==============================================================================
std::optional<juce::Colour> accentForKey (const juce::String& key)
{
    for (const auto& entry : accentTable)
        if (key == entry.key)
            return juce::Colour (entry.argb);

    return std::nullopt;
}

juce::String accentKeyForProduct (const juce::String& productId)
{
    // Product ids match case-insensitively, unlike accent keys. An unknown id yields an empty key,
    // which matches no entry in the accent table.
    const auto id = productId.toLowerCase();

    for (const auto& entry : productTable)
        if (id == entry.productId)
            return entry.key;

    return {};
}

std::optional<juce::Colour> productAccent (const juce::String& productId)
{
    return accentForKey (accentKeyForProduct (productId));
}

std::optional<juce::Colour> parseAccentText (const juce::String& text)
{
    auto digits = text.trim();

    // Any number of leading '#' marks is stripped, so prefixed and bare text both parse.
    while (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    // Exactly six hex digits are required; three- or eight-digit forms are refused.
    if (digits.length() != 6 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    // Alpha is forced opaque, since the six digits carry only red, green and blue.
    return juce::Colour ((juce::uint32) digits.getHexValue32()).withAlpha ((juce::uint8) 0xff);
}

juce::Colour productColour (const juce::String& accentText, const juce::String& productId,
                            juce::Colour fallback)
{
    if (const auto fromRecord = parseAccentText (accentText))
        return *fromRecord;

    if (const auto fromTable = productAccent (productId))
        return *fromTable;

    return fallback;
}
} // namespace OmbrixColours
