#include "core/HubConfig.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using hub::test::IsolatedSupportFolder;
using hub::test::ScopedEnvironmentVariable;

namespace
{
void writeConfig (const juce::String& text)
{
    HubConfig::supportFolder().createDirectory();
    ASSERT_TRUE (HubConfig::configFile().replaceWithText (text));
}

struct ApiBaseCase
{
    const char* name;
    std::optional<juce::String> configText;
    std::optional<std::string> environment;
    juce::String expectedUrl;
    juce::String expectedSource;
};
} // namespace

TEST (HubConfig, ApiBaseUrlComesFromFileThenEnvironmentThenFallback)
{
    const juce::String fallback = HubConfig::Fallback::apiOrigin;
    const ApiBaseCase cases[] = {
        {"nothing set", std::nullopt, std::nullopt, fallback, "fallback"},
        {"file wins over environment", R"({"API_BASE_URL": "http://file.test///"})", "http://env.test",
         "http://file.test", "config-file"},
        {"empty string in file counts as unset", R"({"API_BASE_URL": ""})", "http://env.test/",
         "http://env.test", "env"},
        {"whitespace is trimmed", R"({"API_BASE_URL": "  http://padded.test  "})", std::nullopt,
         "http://padded.test", "config-file"},
        {"array file is no configuration", R"(["API_BASE_URL"])", "http://env.test", "http://env.test",
         "env"},
        {"half-written file is no configuration", R"({"API_BASE_URL": "http://file.te)", std::nullopt,
         fallback, "fallback"},
        {"hostile nesting is no configuration", juce::String::repeatedString ("[", 100000), std::nullopt,
         fallback, "fallback"},
        {"blank environment counts as unset", std::nullopt, "   ", fallback, "fallback"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        IsolatedSupportFolder isolated;
        ScopedEnvironmentVariable environment (HubConfig::apiBaseUrlKey, c.environment);

        if (c.configText)
            writeConfig (*c.configText);

        EXPECT_EQ (HubConfig::apiBaseUrl(), c.expectedUrl);
        EXPECT_EQ (HubConfig::settingSource (HubConfig::apiBaseUrlKey), c.expectedSource);
    }
}

TEST (HubConfig, GoogleStartKeepsBuiltInOriginWhenApiBaseIsOverridden)
{
    IsolatedSupportFolder isolated;
    writeConfig (R"({"API_BASE_URL": "http://127.0.0.1:9000/"})");

    EXPECT_EQ (HubConfig::googleStartUrl(),
               juce::String (HubConfig::Fallback::apiOrigin) + "/api/googleStart");
    EXPECT_EQ (HubConfig::settingSource (HubConfig::googleStartUrlKey), "fallback");
    EXPECT_EQ (HubConfig::productsManifestUrl(), "http://127.0.0.1:9000/api/productsManifest");
}

TEST (HubConfig, EveryLookupReadsTheFileAgain)
{
    IsolatedSupportFolder isolated;
    writeConfig (R"({"BLOG_FEED_URL": "http://one.test/feed"})");
    EXPECT_EQ (HubConfig::blogFeedUrl(), "http://one.test/feed");

    writeConfig (R"({"BLOG_FEED_URL": "http://two.test/feed", "OMBRIX_SUBSCRIBE_URL": 42})");
    EXPECT_EQ (HubConfig::blogFeedUrl(), "http://two.test/feed");
    EXPECT_EQ (HubConfig::configValue (HubConfig::subscribeUrlKey), "42");
}

TEST (HubConfig, SupportFolderLayout)
{
    IsolatedSupportFolder isolated;
    const auto root = HubConfig::supportFolder();

    EXPECT_EQ (root.getFileName(), "Ombrix");
    EXPECT_EQ (HubConfig::logFile(), root.getChildFile ("hub-lite.log"));
    EXPECT_EQ (HubConfig::sessionFile(), root.getChildFile ("hub-session.dat"));
    EXPECT_EQ (HubConfig::prefsFile(), root.getChildFile ("hub-prefs.json"));
}
