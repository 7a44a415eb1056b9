#include "platform/Motion.h"

#include <juce_core/juce_core.h>

namespace hub::platform
{
bool animationsEnabled()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("OMBRIX_REDUCED_MOTION", {}).trim();
    return ! (value == "1" || value.equalsIgnoreCase ("true") || value.equalsIgnoreCase ("yes"));
}
} // namespace hub::platform
