#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** One launch argument read as a link of the hub's "ombrixhub" scheme. */
struct DeepLink
{
    bool isAuth = false; ///< an ombrixhub link whose route is "auth"
    juce::String code;   ///< URL-decoded "code" parameter; empty if absent
    juce::String state;  ///< URL-decoded "state" parameter
    juce::String error;  ///< URL-decoded "error" parameter
};

/** Reads "ombrixhub:[//]auth[/...][?name=value&...]": the scheme and the route are compared ignoring case,
    parameter names exactly; unknown names are ignored and a later duplicate wins. Any other text gives
    isAuth false. Pure; any thread.
*/
DeepLink parseDeepLink (const juce::String& text);

/** The argument a launch or a second launch hands over: the command line trimmed, with one pair of
    enclosing double quotes removed. Pure. */
juce::String launchArgument (const juce::String& commandLine);
} // namespace hub
