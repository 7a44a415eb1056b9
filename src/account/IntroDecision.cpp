/*
 * Decides whether the launch intro plays from the saved preference, the --no-intro parameter and
 * the HUB_INTRO value. It also reads and writes that preference, and keeps a process-wide flag so
 * the intro is claimed only once.
 */
#include "account/IntroDecision.h"

#include "core/HubPrefs.h"

#include <mutex>

namespace hub
{
namespace
{
constexpr const char* introPreferenceKey = "intro_enabled";
constexpr const char* offWords[] = {"off", "0", "false", "no"};
} // namespace

IntroDecision decideIntro (const juce::StringArray& parameters, const juce::String& hubIntroValue,
                           bool preferenceEnabled)
{
    const auto word = hubIntroValue.trim().toLowerCase();
    bool environmentSaysOff = false;

    for (const auto* off : offWords)
        environmentSaysOff = environmentSaysOff || word == off;

    if (! preferenceEnabled)
        return {false, "settings"};

    if (parameters.contains (noIntroParameter, false))
        return {false, noIntroParameter};

    // The reason quotes the value as passed, untrimmed and with its case, so " OFF" gives
    // "HUB_INTRO= OFF".
    if (environmentSaysOff)
        return {false, "HUB_INTRO=" + hubIntroValue};

    return {};
}

bool introPreferenceEnabled()
{
    const auto value = HubPrefs::readPref (introPreferenceKey);
    // A missing key reads as void and counts as enabled.
    return value.isVoid() || (bool) value;
}

bool writeIntroPreference (bool enabled)
{
    return HubPrefs::writePref (introPreferenceKey, enabled);
}

bool claimFirstIntro()
{
    // Function-local statics make the flag shared by every caller, and the mutex makes
    // check-and-set a single step, so two threads cannot both get true.
    static std::mutex lock;
    static bool played = false;

    std::lock_guard<std::mutex> guard (lock);

    if (played)
        return false;

    played = true;
    return true;
}
} // namespace hub
