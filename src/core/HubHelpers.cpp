/*
 * Pure helpers that compare version strings, check link addresses and format byte sizes. Versions
 * are split into segments, and the segments' leading numbers are compared in turn.
 */
#include "core/HubHelpers.h"

namespace hub
{
namespace
{
juce::StringArray versionSegments (const juce::String& version)
{
    // Every "v" is removed, wherever it appears, so "v1.2" and "1.v2" both become "1.2".
    auto cleaned = version.trim().toLowerCase().removeCharacters ("v");
    return juce::StringArray::fromTokens (cleaned, ".", {});
}

// The leading decimal digits of a segment, saturating instead of overflowing on absurdly long numbers.
juce::uint64 leadingNumber (const juce::String& segment)
{
    // Stopping below max/10 guarantees that value*10 + 9 cannot wrap. Any longer number saturates
    // to max, so two huge numbers compare as equal.
    constexpr auto limit = std::numeric_limits<juce::uint64>::max() / 10 - 10;
    juce::uint64 value = 0;

    for (auto c : segment)
    {
        if (!juce::CharacterFunctions::isDigit (c))
            break;

        if (value >= limit)
            return std::numeric_limits<juce::uint64>::max();

        value = value * 10 + (juce::uint64) (c - '0');
    }

    return value;
}
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto left = versionSegments (a);
    const auto right = versionSegments (b);
    const auto count = juce::jmax (left.size(), right.size());

    for (int i = 0; i < count; ++i)
    {
        const auto l = i < left.size() ? leadingNumber (left[i]) : 0;
        const auto r = i < right.size() ? leadingNumber (right[i]) : 0;

        if (l != r)
            return l < r ? -1 : 1;
    }

    return 0;
}

bool hasUsableUrl (const juce::String& address)
{
    const auto trimmed = address.trim();
    return trimmed.isNotEmpty() && trimmed != "#" && trimmed.startsWithIgnoreCase ("http");
}

juce::String describeSize (juce::int64 bytes)
{
    return juce::File::descriptionOfSizeInBytes (bytes).toUpperCase();
}
} // namespace hub
