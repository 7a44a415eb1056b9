#include "platform/windows/WindowsArguments.h"

namespace hub::platform
{
namespace
{
bool needsQuotes (const juce::String& argument)
{
    return argument.isEmpty() || argument.containsAnyOf (" \t\n\v\"");
}

juce::String backslashes (int count)
{
    return juce::String::repeatedString ("\\", count);
}
} // namespace

juce::String quoteWindowsArgument (const juce::String& argument)
{
    if (! needsQuotes (argument))
        return argument;

    juce::String quoted ("\"");
    int pendingBackslashes = 0;

    for (auto p = argument.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\\')
        {
            ++pendingBackslashes;
            continue;
        }

        // Backslashes count as escapes only before a quote; there each must be doubled, and the quote
        // itself gets one more.
        if (c == '"')
            quoted << backslashes (pendingBackslashes * 2 + 1) << "\"";
        else
            quoted << backslashes (pendingBackslashes) << juce::String::charToString (c);

        pendingBackslashes = 0;
    }

    // The closing quote would otherwise be escaped by the argument's trailing backslashes.
    quoted << backslashes (pendingBackslashes * 2) << "\"";
    return quoted;
}

juce::String joinWindowsArguments (const juce::StringArray& arguments)
{
    juce::StringArray quoted;

    for (const auto& argument : arguments)
        quoted.add (quoteWindowsArgument (argument));

    return quoted.joinIntoString (" ");
}
} // namespace hub::platform
