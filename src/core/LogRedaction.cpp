#include "core/LogRedaction.h"

namespace hub
{
namespace
{
const juce::String redactedQuery ("?<redacted>");
const juce::String redactedValue ("<redacted>");

bool endsUrl (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isWhitespace (c) || c == '"' || c == '\'' || c == ')';
}

juce::String redactUrlQueries (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes ((size_t) text.getNumBytesAsUTF8() + 32);

    int pos = 0;
    const int length = text.length();

    while (pos < length)
    {
        const int start = text.indexOf (pos, "http");

        if (start < 0)
            break;

        out << text.substring (pos, start);

        int end = start;
        while (end < length && !endsUrl (text[end]))
            ++end;

        const auto url = text.substring (start, end);
        const int question = url.indexOfChar ('?');
        out << (question >= 0 ? url.substring (0, question) + redactedQuery : url);
        pos = end;
    }

    out << text.substring (pos);
    return out;
}

// Only the next quoted string after the key's colon is masked, whatever the value's type.
juce::String redactJsonField (juce::String text, const juce::String& key)
{
    const auto pattern = "\"" + key + "\":";
    int searchFrom = 0;

    for (;;)
    {
        const int match = text.indexOf (searchFrom, pattern);

        if (match < 0)
            return text;

        const int open = text.indexOfChar (match + pattern.length(), '"');
        const int close = open >= 0 ? text.indexOfChar (open + 1, '"') : -1;

        if (close >= 0)
            text = text.substring (0, open + 1) + redactedValue + text.substring (close);

        searchFrom = match + 1;
    }
}

juce::String redactBearerTokens (juce::String text)
{
    const juce::String bearer ("Bearer ");
    int searchFrom = 0;

    for (;;)
    {
        const int match = text.indexOf (searchFrom, bearer);

        if (match < 0)
            return text;

        int end = match + bearer.length();
        while (end < text.length() && !juce::CharacterFunctions::isWhitespace (text[end]))
            ++end;

        text = text.substring (0, match) + bearer + redactedValue + text.substring (end);
        searchFrom = match + bearer.length() + redactedValue.length();
    }
}
} // namespace

juce::String redactForLog (const juce::String& text)
{
    auto redacted = redactUrlQueries (text);

    for (auto* key : {"token", "access_token", "code"})
        redacted = redactJsonField (redacted, key);

    return redactBearerTokens (redacted);
}

juce::String maskEmail (const juce::String& email)
{
    const int at = email.indexOfChar ('@');

    if (at <= 0)
        return "***";

    return email.substring (0, 1) + "***" + email.substring (at);
}

juce::String redactQuery (const juce::String& text)
{
    const int question = text.indexOfChar ('?');
    return question >= 0 ? text.substring (0, question) + redactedQuery : text;
}
} // namespace hub
