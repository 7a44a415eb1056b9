/*
 * Pulls numbers out of /proc text: the start time of a process from its stat line and the boot
 * time from /proc/stat.
 */
#include "platform/linux/ProcFs.h"

namespace hub::platform::procfs
{
namespace
{
std::optional<juce::int64> parseNonNegative (const juce::String& word)
{
    // At most 18 digits keeps the value below the int64 maximum (19 digits), so it cannot
    // overflow; signs are rejected.
    if (word.isEmpty() || word.length() > 18 || ! word.containsOnly ("0123456789"))
        return std::nullopt;

    return word.getLargeIntValue();
}
} // namespace

std::optional<juce::int64> parseStartTimeTicks (const juce::String& statText)
{
    const auto close = statText.lastIndexOfChar (')');

    if (close < 0 || statText.indexOfChar ('(') < 0 || statText.indexOfChar ('(') > close)
        return std::nullopt;

    // After the command name come field 3 (state) onwards, so starttime (field 22) is the 20th word.
    auto fields = juce::StringArray::fromTokens (statText.substring (close + 1), " \t\n", {});
    fields.removeEmptyStrings();

    // For "7 (a b) S 1 ...", the word after ')' is field 3 at index 0, so field 22 is at index 19.
    constexpr int startTimeIndex = 22 - 3;

    if (fields.size() <= startTimeIndex)
        return std::nullopt;

    return parseNonNegative (fields[startTimeIndex]);
}

std::optional<juce::int64> parseBootTimeSeconds (const juce::String& procStatText)
{
    for (const auto& line : juce::StringArray::fromLines (procStatText))
    {
        auto words = juce::StringArray::fromTokens (line, " \t", {});
        words.removeEmptyStrings();

        if (words.size() == 2 && words[0] == "btime")
            return parseNonNegative (words[1]);
    }

    return std::nullopt;
}
} // namespace hub::platform::procfs
