#include "platform/UserDataFolder.h"

namespace hub::platform
{
// The environment's APPDATA names the roaming folder the shell reports for the same user; reading it first
// lets a test run (or a portable set-up) point the hub at a folder of its own.
juce::File userApplicationDataFolder()
{
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});

    if (juce::File::isAbsolutePath (appData))
        return juce::File (appData);

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
} // namespace hub::platform
