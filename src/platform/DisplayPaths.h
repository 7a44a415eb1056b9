#pragma once

#include "platform/PlatformTexts.h"

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** A path or file name as the hub shows it among its capital-letter texts. Where the system's file names
    ignore case, capitals still name the same file; where they do not, capitals would name another one, so
    the path keeps its own letters there. */
inline juce::String pathForDisplay (const juce::String& path)
{
    return platformTexts().fileNamesIgnoreCase ? path.toUpperCase() : path;
}
} // namespace hub::platform
