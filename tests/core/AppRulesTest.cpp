#include "core/AppRules.h"

#include <gtest/gtest.h>

TEST (AppRules, LaunchArgumentIsTrimmedAndUnquotedOnce)
{
    struct Case
    {
        const char* commandLine;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"\"\"", ""},
        {" \"ombrixhub://auth?code=1\" ", "ombrixhub://auth?code=1"},
        {"\"\"quoted twice\"\"", "\"quoted twice\""},
        {"\"", "\""},
        {"\"open only", "\"open only"},
        {"--no-intro", "--no-intro"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.commandLine);
        EXPECT_EQ (AppRules::trimLaunchArgument (c.commandLine), juce::String (c.expected));
    }
}

TEST (AppRules, LaunchArgumentForLogHidesTheQuery)
{
    EXPECT_EQ (AppRules::launchArgumentForLog (""), "(no argument)");
    EXPECT_EQ (AppRules::launchArgumentForLog ("ombrixhub://auth?code=abc&state=xyz"),
               "ombrixhub://auth?<redacted>");
}

TEST (AppRules, InitialWindowSizeFollowsTheDisplay)
{
    struct Case
    {
        std::optional<AppRules::WindowSize> userArea;
        int width, height;
    };
    const Case cases[] = {
        {AppRules::WindowSize{1000, 700}, 940, 640},
        {AppRules::WindowSize{800, 600}, 820, 620},
        {AppRules::WindowSize{2560, 1400}, 1200, 900},
        {AppRules::WindowSize{1260, 960}, 1200, 900},
        {std::nullopt, 1200, 900},
    };

    for (const auto& c : cases)
    {
        const auto size = AppRules::initialWindowSize (c.userArea);
        EXPECT_EQ (size.width, c.width);
        EXPECT_EQ (size.height, c.height);
    }
}
