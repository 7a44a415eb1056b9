#include "account/DeepLink.h"

namespace
{
void assignParameter (DeepLink& link, const juce::String& name, const juce::String& value)
{
    if (name == "code")
        link.code = value;
    else if (name == "state")
        link.state = value;
    else if (name == "error")
        link.error = value;
}
} // namespace

DeepLink parseDeepLink (const juce::String& text)
{
    DeepLink link;
    const auto trimmed = text.trim();
    const int colon = trimmed.indexOfChar (':');

    if (colon <= 0 || !trimmed.substring (0, colon).equalsIgnoreCase ("ombrixhub"))
        return link;

    const auto rest = trimmed.substring (colon + 1).trimCharactersAtStart ("/");
    const auto route =
        rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("/", false, false);

    if (!route.equalsIgnoreCase ("auth"))
        return link;

    link.isAuth = true;

    const auto query = rest.fromFirstOccurrenceOf ("?", false, false);

    for (const auto& piece : juce::StringArray::fromTokens (query, "&", {}))
    {
        if (piece.isEmpty())
            continue;

        const auto name = piece.upToFirstOccurrenceOf ("=", false, false);
        const auto value = piece.fromFirstOccurrenceOf ("=", false, false);
        assignParameter (link, name, juce::URL::removeEscapeChars (value));
    }

    return link;
}
