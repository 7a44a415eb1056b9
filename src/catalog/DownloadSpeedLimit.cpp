/*
 * Keeps the download speed limit: a fixed ladder of choices in bytes per second, a step to the
 * next choice, its display text, and storage under one preference key.
 */
#include "catalog/DownloadSpeedLimit.h"

#include "catalog/HubStatus.h"
#include "core/HubPrefs.h"

namespace hub
{
namespace
{
constexpr const char* prefKey = "download_speed_limit_bytes_per_second";
constexpr juce::int64 kib = 1024;
} // namespace

const std::vector<juce::int64>& downloadSpeedLimitChoices()
{
    // The ladder is 0, 256 KiB, 1 MiB, 4 MiB and 16 MiB per second.
    static const std::vector<juce::int64> choices{0, 256 * kib, 1024 * kib, 4096 * kib, 16384 * kib};
    return choices;
}

juce::int64 nextDownloadSpeedLimit (juce::int64 current)
{
    const auto& choices = downloadSpeedLimitChoices();
    const auto at = std::find (choices.begin(), choices.end(), current);

    // A value not on the ladder, for example 300000, moves to 262144, the lowest real limit.
    if (at == choices.end())
        return choices[1];

    // After 16 MiB, the step wraps back to 0 (off).
    return std::next (at) == choices.end() ? choices.front() : *std::next (at);
}

juce::String downloadSpeedLimitText (juce::int64 bytesPerSecond)
{
    return bytesPerSecond > 0 ? formatSpeed ((double) bytesPerSecond) : juce::String ("OFF");
}

juce::int64 storedDownloadSpeedLimit()
{
    const auto value = HubPrefs::readPref (prefKey);

    if (! (value.isInt() || value.isInt64()))
        return 0;

    const auto limit = (juce::int64) value;
    // A stored 1000 reads as 0. Any value of at least 262144 is kept even when it is not on the
    // ladder.
    return limit >= downloadSpeedLimitChoices()[1] ? limit : 0;
}

bool storeDownloadSpeedLimit (juce::int64 bytesPerSecond)
{
    // Negative values are stored as 0.
    return HubPrefs::writePref (prefKey, juce::jmax ((juce::int64) 0, bytesPerSecond));
}
} // namespace hub
