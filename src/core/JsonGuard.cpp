#include "core/JsonGuard.h"

namespace hub
{
bool jsonNestingWithin (const juce::String& text, int limit)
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

            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

juce::var parseJsonGuarded (const juce::String& text)
{
    if (!jsonNestingWithin (text, maxJsonNesting))
        return {};

    return juce::JSON::parse (text);
}
} // namespace hub
