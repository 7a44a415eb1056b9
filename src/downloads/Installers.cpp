#include "downloads/Installers.h"

#include "core/HubHelpers.h"
#include "downloads/DownloadJob.h"
#include "platform/PlatformTexts.h"

namespace hub
{
namespace
{
juce::String fallbackName (const juce::String& productId, bool plugin)
{
    auto stem = juce::File::createLegalFileName (productId.trim()).trim();

    // An id is the service's text too; one that cannot be a plain name falls back to a fixed one.
    if (stem.isEmpty() || stem.startsWithChar ('.') || ! isPlainFileName (stem))
        stem = "installer";

    return stem +
           (plugin ? juce::String (platform::platformTexts().installerExtension) : juce::String (".zip"));
}
} // namespace

juce::String installerFileName (const juce::String& address, const juce::String& productId, bool plugin)
{
    const auto path = address.trim().upToFirstOccurrenceOf ("?", false, false);
    const auto last = path.fromLastOccurrenceOf ("/", false, false);
    const auto decoded = juce::URL::removeEscapeChars (last);
    const auto name = juce::File::createLegalFileName (decoded).trim();

    // createLegalFileName keeps dots, so ".." and "..." survive it; those and anything else that is not a
    // plain name inside the Downloads folder take the fallback.
    if (name.isEmpty() || ! name.containsChar ('.') || ! isPlainFileName (name) || name.containsOnly ("."))
        return fallbackName (productId, plugin);

    return name;
}

juce::String installerBadgeFor (const juce::String& address, bool plugin)
{
    if (! hasUsableUrl (address))
        return "-";

    if (plugin)
        return platform::platformTexts().installerBadge;

    const auto cut = address.trim().upToFirstOccurrenceOf ("?", false, false);
    const auto extension =
        (cut.containsChar ('.') ? cut.fromLastOccurrenceOf (".", false, false) : cut).toUpperCase();
    return extension.isNotEmpty() && extension.length() <= 4 ? extension : juce::String ("FILE");
}

UninstallCommand splitUninstallCommand (const juce::String& command)
{
    const auto text = command.trim();
    UninstallCommand split;

    if (text.startsWithChar ('"'))
    {
        const auto afterQuote = text.substring (1);
        const auto close = afterQuote.indexOfChar ('"');

        // An unclosed quote: the whole rest is the program.
        split.program = (close < 0 ? afterQuote : afterQuote.substring (0, close)).trim();
        split.parameters = close < 0 ? juce::String() : afterQuote.substring (close + 1).trim();
        return split;
    }

    const auto space = text.indexOfChar (' ');
    split.program = space < 0 ? text : text.substring (0, space);
    split.parameters = space < 0 ? juce::String() : text.substring (space + 1).trim();
    return split;
}

juce::StringArray parameterWords (const juce::String& parameters)
{
    juce::StringArray words;
    juce::String current;
    bool quoted = false, inWord = false;

    for (auto c : parameters)
    {
        if (c == '"')
        {
            quoted = ! quoted;
            inWord = true;
        }
        else if (! quoted && (c == ' ' || c == '\t'))
        {
            if (inWord)
                words.add (current);

            current = {};
            inWord = false;
        }
        else
        {
            current << juce::String::charToString (c);
            inWord = true;
        }
    }

    if (inWord)
        words.add (current);

    return words;
}
} // namespace hub
