/*
 * Scans the text once for bracket depth before handing it to juce::JSON::parse. The scan tracks
 * whether it is inside a string, so brackets in quoted text, including after escaped quotes, never
 * count.
 */
#include "DevJson.h"

#include <core/JsonGuard.h>

namespace devservice
{
static bool nestingWithin (const juce::String& text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > limit)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

juce::var parseClientJson (const juce::String& text)
{
    if (!nestingWithin (text, hub::maxJsonNesting))
        return {};

    return juce::JSON::parse (text);
}
} // namespace devservice
