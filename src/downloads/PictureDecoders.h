#pragma once

#include "core/PictureSize.h"

#include <juce_graphics/juce_graphics.h>

namespace hub::PictureDecoders
{
/** Decodes a PNG or JPEG with the system's libpng and libjpeg, each behind its own error recovery, so a
    damaged picture yields an invalid image instead of ending the process. (JUCE's own loaders, built
    against the system libraries, return from the libraries' fatal error handlers, which those libraries
    do not survive.)

    The picture comes out at decodedSizeFor (its size, drawnAtMost). It is scaled while it decodes, row by
    row, so a large picture drawn small never has all of its pixels in memory at once (JPEGs are also
    scaled by the decoder itself; interlaced PNGs are the exception and are read whole first). Any thread.
*/
juce::Image decodePng (const void* data, size_t size, PictureSize drawnAtMost = PictureSize::whole());
juce::Image decodeJpeg (const void* data, size_t size, PictureSize drawnAtMost = PictureSize::whole());
} // namespace hub::PictureDecoders
