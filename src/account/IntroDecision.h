#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** Whether the launch intro plays, and why not. */
struct IntroDecision
{
    bool plays = true;
    juce::String offReason; ///< "settings", "--no-intro" or "HUB_INTRO=<value as read>"; empty when it plays
};

/** The command-line parameter that switches the intro off (exact, case-sensitive). */
inline constexpr const char* noIntroParameter = "--no-intro";

/** The intro plays when the preference is on, "--no-intro" is not among the parameters, and HUB_INTRO,
    trimmed and lower-cased, is empty or none of "off", "0", "false", "no". The reason names the first of
    these that says no, in that order. Pure. */
IntroDecision decideIntro (const juce::StringArray& parameters, const juce::String& hubIntroValue,
                           bool preferenceEnabled);

/** The preference intro_enabled from hub-prefs.json; true when absent. Message thread. */
bool introPreferenceEnabled();

/** Writes the preference intro_enabled; false when the preferences file could not be written. Message
    thread. */
bool writeIntroPreference (bool enabled);

/** The process-wide "intro already played" flag: true for the one call that sets it, false afterwards.
    Any thread. */
bool claimFirstIntro();
} // namespace hub
