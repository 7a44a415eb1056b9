#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace hub::test
{
/** Whether two colours are close: the sum of their channels' differences is at most the tolerance. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
               std::abs (a.getBlue() - b.getBlue()) <=
           tolerance;
}

/** How many pixels of an area are close to a colour. Only the part of the area inside the picture counts
    (a window smaller than the test expects, or a capture that failed, has fewer pixels to look at). */
inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                      int tolerance = 40)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}
} // namespace hub::test
