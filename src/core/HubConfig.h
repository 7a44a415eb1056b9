#pragma once

#include <juce_core/juce_core.h>

/** The hub's configurable service addresses and its support folder.

    Every lookup reads hub-config.json again (nothing is cached), so an edit to the file applies to the next
    service call. A setting comes from the file, else from the environment variable of the same name, else
    from the built-in deployment value. Any thread (read-only).
*/
namespace HubConfig
{
/** The built-in deployment values, used when neither hub-config.json nor the environment sets a value. */
namespace Fallback
{
inline constexpr const char* apiOrigin = "https://api.ombrix.com";
inline constexpr const char* blogFeedUrl = "https://www.ombrix.com/api/hub-feed.json";
inline constexpr const char* subscribeUrl = "https://www.ombrix.com/account";
} // namespace Fallback

inline constexpr const char* apiBaseUrlKey = "API_BASE_URL";
inline constexpr const char* productsManifestUrlKey = "PRODUCTS_MANIFEST_URL";
inline constexpr const char* googleStartUrlKey = "GOOGLE_START_URL";
inline constexpr const char* blogFeedUrlKey = "BLOG_FEED_URL";
inline constexpr const char* subscribeUrlKey = "OMBRIX_SUBSCRIBE_URL";

/** The per-user support folder (application data + "Ombrix"); not created by this call. */
juce::File supportFolder();

juce::File configFile();  ///< hub-config.json in the support folder
juce::File prefsFile();   ///< hub-prefs.json
juce::File logFile();     ///< hub-lite.log
juce::File sessionFile(); ///< hub-session.dat

/** The trimmed string value of a key of hub-config.json; empty when the file, the key or a value is missing
    or the file is not a JSON object. */
juce::String configValue (const juce::String& key);

/** The first non-empty of the config-file value, the environment variable and the fallback. */
juce::String resolveSetting (const juce::String& key, const juce::String& fallback);

/** Where resolveSetting found its value: "config-file", "env" or "fallback". */
juce::String settingSource (const juce::String& key);

/** The API base address without trailing slashes; callers append paths beginning with "/". */
juce::String apiBaseUrl();
juce::String productsManifestUrl();
juce::String googleStartUrl();
juce::String blogFeedUrl();
juce::String subscribeUrl();
} // namespace HubConfig
