#pragma once

#include "core/PictureSize.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hub::ui
{
/** A size in points, as a component lays it out, in the physical pixels of the display the component is
    on: what the picture caches are asked to decode for. Message thread. */
inline PictureSize inPixels (PictureSize points, const juce::Component& component)
{
    return points.scaledBy (juce::Component::getApproximateScaleFactorForComponent (&component));
}

/** The largest size a scene is drawn at: scenes fill the window, so the largest display in physical
    pixels. Decoded once for that, rather than again each time the window is made larger. Message
    thread. */
inline PictureSize largestScenePixels()
{
    // With no display known (no desktop yet), a 4K screen.
    PictureSize largest;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        largest = largest.unitedWith (
            PictureSize{display.totalArea.getWidth(), display.totalArea.getHeight()}.scaledBy (
                display.scale));

    return largest.width > 0 && largest.height > 0 ? largest : PictureSize{3840, 2160};
}
} // namespace hub::ui
