/*
 * Shared drawing helpers for the samples page's components: fixed accent colours and layout sizes,
 * font lookups through the shared font cache, a tone-to-colour mapping, a minutes:seconds
 * formatter, two row tests, and vector glyphs for the play, favourite, download, done, retry,
 * progress and menu buttons. Each glyph sets the Graphics colour to the one passed in, and most
 * size themselves from the box they are given. palette() is read at each call, so theme colours
 * follow the current look and feel.
 */
#pragma once

#include "core/TextMarks.h"
#include "samples/SamplesPageState.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** The samples page's shared drawing: its accents, fonts and the small glyphs of its buttons. Message
    thread (drawing). Internal to the page's components. */
namespace hub::samples::pagedraw
{
// Fixed copies taken from the palette's static members; unlike palette(), they do not follow a
// change of look and feel.
const juce::Colour cyan = OmbrixPalette::hubAccent;
const juce::Colour green = OmbrixPalette::green;
const juce::Colour amber = OmbrixPalette::amber;
const juce::Colour rowHover = OmbrixPalette::rowHover;
const juce::Colour selectedFill = OmbrixPalette::selectedFill;
constexpr int margin = pagerules::pageMargin;
constexpr int controlsHeight = pagerules::controlsHeight;

// Looked up on every call, so callers get the palette of the current look and feel at paint time.
inline OmbrixPalette palette()
{
    return OmbrixLookAndFeel::currentPalette();
}

inline juce::Font mono (float size, float spacing)
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacing);
}

inline juce::Font monoBold (float size)
{
    return OmbrixFontCache::getInstance()->font (OmbrixFontCache::boldWeight, size);
}

// Tone::dim, and any value outside the listed cases, falls through to the dim text colour; normal
// uses the palette's text colour.
inline juce::Colour toneColour (Tone tone)
{
    switch (tone)
    {
        case Tone::green:
            return green;
        case Tone::cyan:
            return cyan;
        case Tone::amber:
            return amber;
        case Tone::normal:
            return palette().text;
        case Tone::dim:
            break;
    }

    return palette().textDim;
}

// Formats as minutes:seconds with the seconds zero-padded and the fraction dropped: 125.7 gives
// whole 125, so "2:05". NaN, infinity and negatives show as "0:00". Minutes are not wrapped into
// hours, so 3725 s gives "62:05".
inline juce::String timeText (double seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0)
        seconds = 0.0;

    const auto whole = (int) seconds;
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

inline bool isAudioRow (const Row& row)
{
    return fileKind (row.file) == audioFile;
}

inline bool sameRow (const Row& a, const Row& b)
{
    // Rows match on a non-empty id plus the same pack, so a row with an empty id never matches,
    // not even itself.
    return a.id.isNotEmpty() && a.id == b.id && a.pack == b.pack;
}

inline void drawPlayGlyph (juce::Graphics& g, juce::Rectangle<float> box, bool playing, juce::Colour colour)
{
    g.setColour (colour);

    // Playing shows a pause sign made of two bars. Each bar is 22% of the box width, inset 24%
    // from either side, and spans the middle 60% of the height. For a box 20 wide, the bars start
    // at x 4.8 and 10.8 and are each 4.4 wide.
    if (playing)
    {
        const auto w = box.getWidth() * 0.22f;
        g.fillRect (box.getX() + box.getWidth() * 0.24f, box.getY() + box.getHeight() * 0.2f, w,
                    box.getHeight() * 0.6f);
        g.fillRect (box.getRight() - box.getWidth() * 0.24f - w, box.getY() + box.getHeight() * 0.2f, w,
                    box.getHeight() * 0.6f);
        return;
    }

    // Not playing: a right-pointing triangle with its flat side at 28% of the width and its tip at
    // 82%.
    juce::Path triangle;
    triangle.addTriangle (box.getX() + box.getWidth() * 0.28f, box.getY() + box.getHeight() * 0.18f,
                          box.getX() + box.getWidth() * 0.28f, box.getBottom() - box.getHeight() * 0.18f,
                          box.getRight() - box.getWidth() * 0.18f, box.getCentreY());
    g.fillPath (triangle);
}

inline void drawHeart (juce::Graphics& g, juce::Rectangle<float> box, bool filled, juce::Colour colour)
{
    // s is the box's smaller side, so the heart keeps its proportions in a box that is not square.
    const auto s = juce::jmin (box.getWidth(), box.getHeight());
    const auto c = box.getCentre();
    juce::Path heart;
    // Two mirrored cubic curves run from the bottom point (0.32 s below centre) out and up to the
    // top notch (0.16 s above centre), then back down the other side.
    heart.startNewSubPath (c.x, c.y + s * 0.32f);
    heart.cubicTo (c.x - s * 0.55f, c.y - s * 0.02f, c.x - s * 0.3f, c.y - s * 0.46f, c.x, c.y - s * 0.16f);
    heart.cubicTo (c.x + s * 0.3f, c.y - s * 0.46f, c.x + s * 0.55f, c.y - s * 0.02f, c.x, c.y + s * 0.32f);
    heart.closeSubPath();
    g.setColour (colour);

    // Filled marks the on state; otherwise the heart is drawn as a 1.3-pixel outline.
    if (filled)
        g.fillPath (heart);
    else
        g.strokePath (heart, juce::PathStrokeType (1.3f));
}

inline void drawDownloadArrow (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto c = box.getCentre();
    const auto s = juce::jmin (box.getWidth(), box.getHeight()) * 0.34f;
    juce::Path arrow;
    // Three open subpaths are stroked together: the shaft, the chevron meeting the shaft's foot,
    // and a base line reaching 0.8 s to each side.
    arrow.startNewSubPath (c.x, c.y - s);
    arrow.lineTo (c.x, c.y + s * 0.55f);
    arrow.startNewSubPath (c.x - s * 0.55f, c.y);
    arrow.lineTo (c.x, c.y + s * 0.55f);
    arrow.lineTo (c.x + s * 0.55f, c.y);
    arrow.startNewSubPath (c.x - s * 0.8f, c.y + s);
    arrow.lineTo (c.x + s * 0.8f, c.y + s);
    g.setColour (colour);
    g.strokePath (arrow,
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

inline void drawCheck (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto c = box.getCentre();
    const auto s = juce::jmin (box.getWidth(), box.getHeight()) * 0.3f;
    juce::Path tick;
    // A short stroke down to the elbow, then the long stroke up to the right.
    tick.startNewSubPath (c.x - s, c.y);
    tick.lineTo (c.x - s * 0.25f, c.y + s * 0.7f);
    tick.lineTo (c.x + s, c.y - s * 0.7f);
    g.setColour (colour);
    g.strokePath (tick,
                  juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

inline void drawRetry (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    const auto c = box.getCentre();
    const auto r = juce::jmin (box.getWidth(), box.getHeight()) * 0.26f;
    juce::Path arc;
    // JUCE angles run clockwise from twelve o'clock, so this arc leaves a 0.8-radian gap at the
    // top, from 0.2 rad before twelve to 0.6 rad after.
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.2f, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (1.5f));
    // The arc's end point at angle −0.2 (the same as 2π − 0.2), using JUCE's (r·sin a, −r·cos a)
    // convention; the arrowhead sits here.
    const auto tip = c.translated (r * std::sin (-0.2f), -r * std::cos (-0.2f));
    juce::Path head;
    // The head is a fixed triangle about 7 pixels tall pointing right, so it does not scale with
    // the box.
    head.addTriangle (tip.x - 3.5f, tip.y - 3.5f, tip.x + 3.0f, tip.y, tip.x - 3.5f, tip.y + 3.5f);
    g.fillPath (head);
}

inline void drawRing (juce::Graphics& g, juce::Rectangle<float> box, double fraction, juce::Colour colour)
{
    const auto c = box.getCentre();
    const auto r = juce::jmin (box.getWidth(), box.getHeight()) * 0.28f;
    // A faint full circle is the track, and the progress arc is drawn over it.
    g.setColour (colour.withAlpha (0.25f));
    g.drawEllipse (c.x - r, c.y - r, 2 * r, 2 * r, 1.6f);
    juce::Path arc;
    // Unknown size: a quarter arc that turns with the clock, so the ring visibly works.
    const auto start = fraction >= 0.0 ? 0.0f
                                       : (float) (juce::Time::getMillisecondCounter() % 1000) / 1000.0f *
                                             juce::MathConstants<float>::twoPi;
    // A known fraction sweeps fraction × 2π from twelve o'clock, so 0.5 gives half the circle.
    const auto sweep = fraction >= 0.0 ? (float) fraction * juce::MathConstants<float>::twoPi
                                       : juce::MathConstants<float>::halfPi;
    // The 0.15-radian minimum keeps a fraction of 0 visible as a short dash. The spinning start
    // angle is read at paint time, so the quarter arc moves only as often as the ring is
    // repainted, one turn per second of the millisecond counter.
    arc.addCentredArc (c.x, c.y, r, r, 0.0f, start, start + juce::jmax (0.15f, sweep), true);
    g.setColour (colour);
    g.strokePath (arc,
                  juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

inline void drawMenuDots (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    g.setColour (colour);
    const auto c = box.getCentre();

    // Three 3-pixel dots 5 pixels apart, centred on the box whatever its size.
    for (int i = -1; i <= 1; ++i)
        g.fillEllipse (c.x - 1.5f + (float) i * 5.0f, c.y - 1.5f, 3.0f, 3.0f);
}

inline void drawSpaced (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float size,
                        float spacing, juce::Justification justification = juce::Justification::centredLeft)
{
    g.setFont (mono (size, spacing));
    // The final true lets drawText shorten text that does not fit the area, ending it with an
    // ellipsis.
    g.drawText (text, area, justification, true);
}
} // namespace hub::samples::pagedraw
