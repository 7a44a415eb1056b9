#pragma once

#include <juce_core/juce_core.h>

/** One "ombrixhub:" link as the browser hands it back after Google sign-in, for example
    ombrixhub://auth?code=...&state=... or ombrixhub://auth?error=...&state=...
*/
struct DeepLink
{
    bool isAuth = false; ///< an ombrixhub link whose first path word is "auth"
    juce::String code;   ///< the "code" parameter, URL-decoded; empty when absent
    juce::String state;  ///< the "state" parameter, URL-decoded
    juce::String error;  ///< the "error" parameter, URL-decoded
};

/** Parses a launch argument. Scheme and route compare without regard to case; any number of slashes may
    follow the colon; parameter names compare exactly, unknown ones are ignored and a later duplicate wins.
    Anything else gives a link with isAuth false. Pure; any thread. */
DeepLink parseDeepLink (const juce::String& text);
