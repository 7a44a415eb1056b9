#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The application's start-up rules that need no window: launch arguments and the first window size. */
namespace AppRules
{
/** The launch argument as the hub uses it: made well-formed UTF-8, trimmed, with one pair of enclosing double
   quotes removed when the text both starts and ends with one and is longer than one character. Empty means no
   argument. */
juce::String trimLaunchArgument (const juce::String& commandLine);

/** An argument for the log: "(no argument)" when empty, else everything from its first "?" redacted. */
juce::String launchArgumentForLog (const juce::String& argument);

struct WindowSize
{
    int width = 0;
    int height = 0;
};

inline constexpr int preferredWindowWidth = 1200;
inline constexpr int preferredWindowHeight = 900;
inline constexpr int minimumWindowWidth = 820;
inline constexpr int minimumWindowHeight = 620;

/** The window's first size: 1200 x 900, shrunk to the main display's user area less 60 pixels each way but
    never below 820 x 620. Without a known display, 1200 x 900. */
WindowSize initialWindowSize (std::optional<WindowSize> userArea);
} // namespace AppRules
