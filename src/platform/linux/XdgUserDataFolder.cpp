#include "platform/UserDataFolder.h"

namespace hub::platform
{
// JUCE 7 on Linux ignores the XDG_CONFIG_HOME variable, so it is honoured here first, as the desktop's
// base-directory rules ask (which also ignore a relative value).
juce::File userApplicationDataFolder()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace hub::platform
