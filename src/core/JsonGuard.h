#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** How deeply a JSON document from outside may nest before it is refused. */
constexpr int maxJsonNesting = 256;

/** Parses JSON that came from outside the process (the network, files on disk).

    juce::JSON::parse recurses once per nesting level without a limit, so a body of a few hundred thousand
    opening brackets would overflow the stack. This parse first scans the text and refuses documents nested
    deeper than maxJsonNesting; a refused or malformed document gives a void var, as juce::JSON::parse does
    for text that is not JSON. Any thread.
*/
juce::var parseJsonGuarded (const juce::String& text);

/** True when the text's brackets, outside strings, never nest deeper than the limit. */
bool jsonNestingWithin (const juce::String& text, int limit = maxJsonNesting);
} // namespace hub
