#include "account/DeepLink.h"

namespace hub
{
namespace
{
constexpr const char* scheme = "ombrixhub";
constexpr const char* authRoute = "auth";
} // namespace

DeepLink parseDeepLink (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto colon = trimmed.indexOfChar (':');

    if (colon <= 0 || !trimmed.substring (0, colon).equalsIgnoreCase (scheme))
        return {};

    auto rest = trimmed.substring (colon + 1);

    while (rest.startsWithChar ('/'))
        rest = rest.substring (1);

    const auto queryStart = rest.indexOfChar ('?');
    const auto route = rest.substring (0, queryStart < 0 ? rest.length() : queryStart)
                           .upToFirstOccurrenceOf ("/", false, false);

    if (!route.equalsIgnoreCase (authRoute))
        return {};

    DeepLink link;
    link.isAuth = true;

    if (queryStart < 0)
        return link;

    for (const auto& piece : juce::StringArray::fromTokens (rest.substring (queryStart + 1), "&", {}))
    {
        if (piece.isEmpty())
            continue;

        const auto name = piece.upToFirstOccurrenceOf ("=", false, false);
        const auto value = juce::URL::removeEscapeChars (piece.fromFirstOccurrenceOf ("=", false, false));

        if (name == "code")
            link.code = value;
        else if (name == "state")
            link.state = value;
        else if (name == "error")
            link.error = value;
    }

    return link;
}

juce::String launchArgument (const juce::String& commandLine)
{
    const auto trimmed = commandLine.trim();

    if (trimmed.length() >= 2 && trimmed.startsWithChar ('"') && trimmed.endsWithChar ('"'))
        return trimmed.substring (1, trimmed.length() - 1);

    return trimmed;
}
} // namespace hub
