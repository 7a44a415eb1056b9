#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The colours every screen draws with, in one place. The members are the maker's palette that the look
    and feel hands to JUCE's colour ids: eleven colours and two spacing integers, replaced as a whole. The
    static colours are fixed: the hub's accent and the signal colours that mean the same on every page. */
struct OmbrixPalette
{
    juce::Colour accent{0xffff6a1f};
    juce::Colour background{backgroundArgb};
    juce::Colour surface{0xff1e2024}; ///< cards and panels
    juce::Colour sunken{0xff131417};  ///< ink on light fills
    juce::Colour raised{0xff26282e};
    juce::Colour raisedAlt{0xff202228};
    juce::Colour outline{0xff2e3138};
    juce::Colour deep{0xff0d0e10};
    juce::Colour textDim{0xff9da1a9};
    juce::Colour textMuted{0xff6e737c};
    juce::Colour text{0xffe8e9ec};

    int smallGap = 4; ///< the popup menu's border
    int largeGap = 8;

    //==============================================================================
    /** The window background, as a number for places that need one before any colour exists. */
    static constexpr juce::uint32 backgroundArgb = 0xff17181b;
    /** The hub's accent, as a number. */
    static constexpr juce::uint32 hubAccentArgb = 0xff81e3ff;

    /** The hub's accent: the look and feel's accent on every hub screen. */
    static inline const juce::Colour hubAccent{hubAccentArgb};
    /** Done, installed, up to date. */
    static inline const juce::Colour green{0xff3ddc84};
    /** Waiting, attention, a message that is not yet a failure. */
    static inline const juce::Colour amber{0xffffb020};
    /** Failed, destructive. */
    static inline const juce::Colour red{0xffff5252};
    /** A hearted sample. */
    static inline const juce::Colour heartPink{0xffff5c7a};
    /** Quiet light grey: secondary lines, switched-off marks, the resizer's highlight. */
    static inline const juce::Colour silver{0xffbbbbbb};
    static inline const juce::Colour white{0xffffffff};
    /** A list row under the pointer. */
    static inline const juce::Colour rowHover{0xff1c1e22};
    /** A selected list row. */
    static inline const juce::Colour selectedFill{0xff202833};

    /** The palette as the hub draws it: the defaults with the hub's accent. For views that draw fixed
        colours rather than the current look and feel's. Any thread. */
    static const OmbrixPalette& hub();
};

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

inline const OmbrixPalette& OmbrixPalette::hub()
{
    static const OmbrixPalette palette = []
    {
        OmbrixPalette hubPalette;
        hubPalette.accent = hubAccent;
        return hubPalette;
    }();
    return palette;
}
