/*
 * Resolves the hub's service addresses and file locations. Each setting is looked up in the JSON
 * config file, then in the environment, then in a built-in value, and the file is read again on
 * every call. All the hub's files sit in one per-user support folder.
 */
#include "core/HubConfig.h"
#include "core/Utf8Text.h"

#include "core/JsonGuard.h"
#include "platform/UserDataFolder.h"

namespace HubConfig
{
namespace
{
juce::String environmentValue (const juce::String& key)
{
    // A variable holding only whitespace counts as unset, so it falls through to the fallback.
    return juce::SystemStats::getEnvironmentVariable (key, {}).trim();
}

juce::String defaultApiOrigin()
{
    return Fallback::apiOrigin;
}
} // namespace

juce::File supportFolder()
{
    return hub::platform::userApplicationDataFolder().getChildFile ("Ombrix");
}

juce::File configFile()
{
    return supportFolder().getChildFile ("hub-config.json");
}
juce::File prefsFile()
{
    return supportFolder().getChildFile ("hub-prefs.json");
}
juce::File logFile()
{
    return supportFolder().getChildFile ("hub-lite.log");
}
juce::File sessionFile()
{
    return supportFolder().getChildFile ("hub-session.dat");
}

juce::String configValue (const juce::String& key)
{
    const auto file = configFile();

    if (! file.existsAsFile())
        return {};

    const auto parsed = hub::loadJsonFile (file);

    if (! hub::isJsonObject (parsed))
        return {};

    // juce::var turns a non-string value into text, so a number such as 8080 becomes "8080", and a
    // missing key gives an empty string.
    return parsed.getProperty (juce::Identifier (key), {}).toString().trim();
}

juce::String resolveSetting (const juce::String& key, const juce::String& fallback)
{
    if (auto fromFile = configValue (key); fromFile.isNotEmpty())
        return fromFile;

    if (auto fromEnvironment = environmentValue (key); fromEnvironment.isNotEmpty())
        return fromEnvironment;

    return fallback;
}

juce::String settingSource (const juce::String& key)
{
    // This uses the same order and emptiness test as resolveSetting, so the source it reports is
    // the one that supplied the value.
    if (configValue (key).isNotEmpty())
        return "config-file";

    if (environmentValue (key).isNotEmpty())
        return "env";

    return "fallback";
}

juce::String apiBaseUrl()
{
    return resolveSetting (apiBaseUrlKey, defaultApiOrigin()).trimCharactersAtEnd ("/");
}

juce::String productsManifestUrl()
{
    // The default follows apiBaseUrl, so overriding only API_BASE_URL also moves the manifest.
    return resolveSetting (productsManifestUrlKey, apiBaseUrl() + "/api/productsManifest");
}

// The Google start address keeps its built-in origin even when API_BASE_URL is overridden.
juce::String googleStartUrl()
{
    return resolveSetting (googleStartUrlKey, defaultApiOrigin() + "/api/googleStart");
}

juce::String blogFeedUrl()
{
    return resolveSetting (blogFeedUrlKey, Fallback::blogFeedUrl);
}

juce::String subscribeUrl()
{
    return resolveSetting (subscribeUrlKey, Fallback::subscribeUrl);
}
} // namespace HubConfig
