#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The user's per-user application-data folder, where the hub keeps its support folder: on Linux
    $XDG_CONFIG_HOME when it is an absolute path, else ~/.config; on Windows the roaming %APPDATA%. Not
    created by this call. Any thread. */
juce::File userApplicationDataFolder();
} // namespace hub::platform
