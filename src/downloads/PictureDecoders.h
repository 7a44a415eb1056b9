#pragma once

#include <juce_graphics/juce_graphics.h>

namespace hub::PictureDecoders
{
/** Decodes a PNG or JPEG with the system's libpng and libjpeg, each behind its own error recovery, so a
    damaged picture yields an invalid image instead of ending the process. (JUCE's own loaders, built
    against the system libraries, return from the libraries' fatal error handlers, which those libraries
    do not survive.) Any thread. */
juce::Image decodePng (const void* data, size_t size);
juce::Image decodeJpeg (const void* data, size_t size);
} // namespace hub::PictureDecoders
