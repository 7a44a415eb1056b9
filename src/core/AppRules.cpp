/*
 * Turns the raw command line into the hub's launch argument, prepares it for the log, and picks
 * the first window size from the display's user area.
 */
#include "core/AppRules.h"

#include "core/LogRedaction.h"
#include "core/Utf8Text.h"

namespace AppRules
{
juce::String trimLaunchArgument (const juce::String& commandLine)
{
    // JUCE builds the command line from argv without checking its bytes.
    auto argument = hub::validUtf8 (commandLine).trim();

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
    if (! userArea)
        return {preferredWindowWidth, preferredWindowHeight};

    // Example: a 1280 x 800 user area gives min(1200, max(820, 1220)) = 1200 by min(900, max(620,
    // 740)) = 740; a 600-high area still gives 620.
    return {juce::jmin (preferredWindowWidth, juce::jmax (minimumWindowWidth, userArea->width - 60)),
            juce::jmin (preferredWindowHeight, juce::jmax (minimumWindowHeight, userArea->height - 60))};
}
} // namespace AppRules
