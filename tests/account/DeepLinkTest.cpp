#include "account/DeepLink.h"

#include <gtest/gtest.h>

namespace hub
{
namespace
{
struct LinkCase
{
    const char* text;
    bool isAuth;
    const char* code;
    const char* state;
    const char* error;
};

const LinkCase linkCases[] = {
    {"ombrixhub://auth?code=abc&state=xyz", true, "abc", "xyz", ""},
    {"  OMBRIXHUB:///AUTH?code=abc&state=xyz  ", true, "abc", "xyz", ""},
    {"ombrixhub:auth", true, "", "", ""},
    {"ombrixhub://auth/more/words?code=c1&state=s1", true, "c1", "s1", ""},
    {"ombrixhub://auth?error=denied&state=s1", true, "", "s1", "denied"},
    {"ombrixhub://auth?state=a%2Bb%3D&code=x+y", true, "x y", "a+b=", ""},
    {"ombrixhub://auth?code=first&code=second&&other=1&=v&state", true, "second", "", ""},
    {"ombrixhub://authx?code=c", false, "", "", ""},
    {"ombrixhub://open?code=c&state=s", false, "", "", ""},
    {"https://auth?code=c&state=s", false, "", "", ""},
    {":auth?code=c", false, "", "", ""},
    {"no colon at all", false, "", "", ""},
    {"", false, "", "", ""},
};
} // namespace

TEST (DeepLink, parsesTheHubSchemeAndItsParameters)
{
    for (const auto& c : linkCases)
    {
        SCOPED_TRACE (c.text);
        const auto link = parseDeepLink (c.text);
        EXPECT_EQ (link.isAuth, c.isAuth);
        EXPECT_EQ (link.code, juce::String (c.code));
        EXPECT_EQ (link.state, juce::String (c.state));
        EXPECT_EQ (link.error, juce::String (c.error));
    }
}

TEST (DeepLink, launchArgumentDropsOnePairOfQuotes)
{
    EXPECT_EQ (launchArgument ("  \"ombrixhub://auth?code=1\"  "), "ombrixhub://auth?code=1");
    EXPECT_EQ (launchArgument ("\"\"x\"\""), "\"x\"");
    EXPECT_EQ (launchArgument ("\""), "\"");
    EXPECT_EQ (launchArgument ("   "), "");
}
} // namespace hub
