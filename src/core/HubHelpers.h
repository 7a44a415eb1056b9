#pragma once

#include <juce_core/juce_core.h>

/** Small pure helpers shared by every area of the hub. */
namespace hub
{
/** Compares dot-separated versions ("v1.2.10" against "1.2.9").

    Each text is trimmed, lower-cased and stripped of every "v", then split at ".". Segments are compared as
    integers taken from their leading decimal digits (0 when there are none); a missing segment counts as 0.
    Returns -1 when a is older than b, 1 when newer, 0 when they are the same version.
*/
int compareVersions (const juce::String& a, const juce::String& b);

/** True when the address, trimmed, is not empty, is not "#" and begins with "http" (any case). */
bool hasUsableUrl (const juce::String& address);

/** The size text users see: JUCE's byte-size description, upper-cased ("12.5 MB"). */
juce::String describeSize (juce::int64 bytes);
} // namespace hub
