#pragma once

#include <juce_core/juce_core.h>

/** The user's small persistent choices, one JSON object in hub-prefs.json in the support folder.
    Read and written on the message thread; every call reads the file again.
*/
namespace HubPrefs
{
/** The parsed file; void when it does not exist or does not parse. */
juce::var readPrefs();

/** One preference; void when absent or when the file is not a JSON object. Callers apply their default. */
juce::var readPref (const juce::String& key);

/** Sets one preference, keeping every other key (a file that is not an object starts afresh), and replaces
    the whole file durably with CR LF line ends. Returns false when the file could not be written. */
bool writePref (const juce::String& key, const juce::var& value);

/** The shelf rotation for this launch (0 when absent or below 1, else the stored value mod 1,000,000);
    stores the next value. */
int takeShelfRotation();
} // namespace HubPrefs
