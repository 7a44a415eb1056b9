#include "core/AppRules.h"

#include "core/LogRedaction.h"

namespace AppRules
{
juce::String trimLaunchArgument (const juce::String& commandLine)
{
    auto argument = commandLine.trim();

    if (argument.length() > 1 && argument.startsWithChar ('"') && argument.endsWithChar ('"'))
        argument = argument.substring (1, argument.length() - 1);

    return argument;
}

juce::String launchArgumentForLog (const juce::String& argument)
{
    return argument.isEmpty() ? juce::String ("(no argument)") : hub::redactQuery (argument);
}

WindowSize initialWindowSize (std::optional<WindowSize> userArea)
{
    if (!userArea)
        return {preferredWindowWidth, preferredWindowHeight};

    return {juce::jmin (preferredWindowWidth, juce::jmax (minimumWindowWidth, userArea->width - 60)),
            juce::jmin (preferredWindowHeight, juce::jmax (minimumWindowHeight, userArea->height - 60))};
}
} // namespace AppRules
