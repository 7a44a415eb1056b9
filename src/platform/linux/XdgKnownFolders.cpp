#include "platform/linux/XdgKnownFolders.h"
#include "core/Utf8Text.h"
#include "platform/KnownFolders.h"

#include "core/HubConfig.h"

#include <optional>

namespace hub::platform
{
namespace
{
juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::File userDirsFile()
{
    const auto configHome = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    // The XDG base-directory rules ignore a relative XDG_CONFIG_HOME.
    if (juce::File::isAbsolutePath (configHome))
        return juce::File (configHome).getChildFile ("user-dirs.dirs");

    return homeFolder().getChildFile (".config").getChildFile ("user-dirs.dirs");
}

juce::File userDir (const char* key, const char* fallbackName)
{
    const auto home = homeFolder();
    const auto file = userDirsFile();

    // The file is a handful of lines; anything huge is not a user-dirs file.
    if (file.existsAsFile() && file.getSize() < 64 * 1024)
    {
        const auto folder = folderFromUserDirs (hub::loadTextFile (file), key, home);

        if (folder != juce::File())
            return folder;
    }

    return home.getChildFile (fallbackName);
}

/** The text between the double quotes of a user-dirs value, with backslash escapes removed. */
std::optional<juce::String> unquote (juce::String value)
{
    value = value.trim();

    if (value.length() < 2 || ! value.startsWithChar ('"'))
        return std::nullopt;

    juce::String result;

    for (int i = 1; i < value.length(); ++i)
    {
        const auto c = value[i];

        if (c == '\\')
        {
            if (++i >= value.length())
                return std::nullopt;

            result << juce::String::charToString (value[i]);
        }
        else if (c == '"')
        {
            return value.substring (i + 1).trim().isEmpty() ? std::optional<juce::String> (result)
                                                            : std::nullopt;
        }
        else
        {
            result << juce::String::charToString (c);
        }
    }

    return std::nullopt;
}
} // namespace

juce::File folderFromUserDirs (const juce::String& userDirsText, const juce::String& key,
                               const juce::File& home)
{
    juce::File found;

    // A later line for the same key wins, as when the file is sourced by a shell.
    for (const auto& rawLine : juce::StringArray::fromLines (userDirsText))
    {
        const auto line = rawLine.trim();

        if (line.startsWithChar ('#') || ! line.startsWith (key + "="))
            continue;

        const auto value = unquote (line.fromFirstOccurrenceOf ("=", false, false));

        if (! value.has_value())
            continue;

        if (value->startsWith ("$HOME/") || *value == "$HOME")
        {
            const auto rest = value->substring (5).trimCharactersAtStart ("/");
            found = rest.isEmpty() ? home : home.getChildFile (rest);
        }
        else if (value->startsWithChar ('/'))
        {
            found = juce::File (*value);
        }
    }

    return found;
}

juce::File cacheFolder()
{
    const auto cacheHome = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});

    // As with the other XDG base folders, a relative value is ignored.
    const auto base = juce::File::isAbsolutePath (cacheHome) ? juce::File (cacheHome)
                                                             : homeFolder().getChildFile (".cache");
    return base.getChildFile ("Ombrix");
}

juce::File downloadsFolder()
{
    return userDir ("XDG_DOWNLOAD_DIR", "Downloads");
}

juce::File musicFolder()
{
    return userDir ("XDG_MUSIC_DIR", "Music");
}

juce::File privateKeyFolder()
{
    return HubConfig::supportFolder().getChildFile ("keys");
}
} // namespace hub::platform
