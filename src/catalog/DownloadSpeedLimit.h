#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace hub
{
/** The download speed limits a person can choose in Settings, in bytes per second, lowest first after 0
    (no limit, the default). */
const std::vector<juce::int64>& downloadSpeedLimitChoices();

/** The choice after `current` in the list, back to 0 after the highest; a value that is no choice (an
    edited preference) goes to the lowest limit. Pure. */
juce::int64 nextDownloadSpeedLimit (juce::int64 current);

/** "OFF", else the limit as the dock writes speeds ("512 KB/S", "4.0 MB/S"). Pure. */
juce::String downloadSpeedLimitText (juce::int64 bytesPerSecond);

/** The limit kept in the preferences: 0 when none is kept or the kept value is not a whole number of at
    least the lowest choice (a limit of a few bytes would stall every download). Message thread. */
juce::int64 storedDownloadSpeedLimit();

/** Keeps the limit in the preferences; false when they could not be written. Message thread. */
bool storeDownloadSpeedLimit (juce::int64 bytesPerSecond);
} // namespace hub
