#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hub::platform::procfs
{
/** Field 22 (starttime, clock ticks after boot) of a /proc/<pid>/stat text. The command name (field 2)
    may hold spaces and parentheses, so fields are counted after the last ')'. Nothing when malformed. */
std::optional<juce::int64> parseStartTimeTicks (const juce::String& statText);

/** The "btime" line (boot time, seconds since the Unix epoch) of a /proc/stat text; nothing when absent. */
std::optional<juce::int64> parseBootTimeSeconds (const juce::String& procStatText);
} // namespace hub::platform::procfs
