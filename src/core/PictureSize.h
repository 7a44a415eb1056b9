#pragma once

#include <juce_graphics/juce_graphics.h>

#include <limits>

namespace hub
{
/** The largest size, in physical pixels, at which a caller draws a picture. Pictures are decoded just
    large enough to cover it with their own shape, and never larger than they are: there is no point in
    keeping 8192 x 8192 pixels for a card drawn at 430 x 240. */
struct PictureSize final
{
    int width = 0, height = 0;

    /** No bound: the picture is decoded as large as it is. */
    static constexpr PictureSize whole()
    {
        return {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    }

    /** This size on a display with that many physical pixels per point (rounded up). */
    PictureSize scaledBy (double pixelsPerPoint) const
    {
        const auto scale = juce::jmax (1.0, pixelsPerPoint);
        return {(int) std::ceil (width * scale), (int) std::ceil (height * scale)};
    }

    /** True when a picture decoded for this size is large enough for the other size too. */
    bool covers (PictureSize other) const { return width >= other.width && height >= other.height; }

    /** The smallest size that covers both. */
    PictureSize unitedWith (PictureSize other) const
    {
        return {juce::jmax (width, other.width), juce::jmax (height, other.height)};
    }

    bool operator== (PictureSize other) const { return width == other.width && height == other.height; }
    bool operator!= (PictureSize other) const { return ! operator== (other); }
};

/** The size a picture of width x height is decoded at for a caller that draws it at most drawnAtMost:
    scaled down, keeping its shape, until one side meets the bound and the other still covers it; the
    picture's own size when it is no larger than the bound already. Never below 1 x 1. Pure. */
inline juce::Rectangle<int> decodedSizeFor (int width, int height, PictureSize drawnAtMost)
{
    const auto w = (juce::int64) juce::jmax (1, width), h = (juce::int64) juce::jmax (1, height);
    const auto boundW = (juce::int64) juce::jmax (1, drawnAtMost.width);
    const auto boundH = (juce::int64) juce::jmax (1, drawnAtMost.height);

    if (boundW >= w || boundH >= h)
        return {(int) w, (int) h};

    // Whichever side needs the larger share of its length decides; the other is rounded up so that the
    // picture still covers the bound. Integer arithmetic, so a bound met exactly is never overshot by one.
    if (boundW * h >= boundH * w)
        return {(int) boundW, (int) juce::jlimit ((juce::int64) 1, h, (h * boundW + w - 1) / w)};

    return {(int) juce::jlimit ((juce::int64) 1, w, (w * boundH + h - 1) / h), (int) boundH};
}
} // namespace hub
