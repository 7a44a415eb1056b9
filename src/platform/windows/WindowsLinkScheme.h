#pragma once

#include "platform/LinkScheme.h"

namespace hub::platform
{
/** The scheme's key under a classes key: the browser looks it up by this name. */
inline constexpr const char* linkSchemeName = "ombrixhub";

/** The command the shell runs for a link: the program's quoted path and the link as one quoted
    argument. */
juce::String linkSchemeCommandFor (const juce::File& executable);

/** As registerLinkScheme, under HKEY_CURRENT_USER\<classesKey> ("Software\\Classes" for the real
    registration; tests use a key of their own). */
bool registerLinkSchemeUnder (const juce::String& classesKey, const juce::File& executable);
} // namespace hub::platform
