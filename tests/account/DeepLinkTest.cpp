/*
 * Table test for parseDeepLink. Each case gives the raw text and the expected auth flag, code,
 * state and error, with empty fields for text that is not an auth link.
 */
#include "account/DeepLink.h"

#include <gtest/gtest.h>

TEST (DeepLink, ParsesAuthLinks)
{
    struct Case
    {
        const char* text;
        bool isAuth;
        const char* code;
        const char* state;
        const char* error;
    };
    // The rows cover the scheme and host matched in any case after trimming, words after the auth
    // path, plus and percent decoding, and a repeated key where the last value wins. Key names are
    // matched exactly, malformed escapes are kept as written, and unrelated schemes, hosts,
    // options and empty text are rejected.
    const Case cases[] = {
        {"ombrixhub://auth?code=abc&state=xyz", true, "abc", "xyz", ""},
        {"  OMBRIXHUB:///AUTH?code=abc&state=xyz  ", true, "abc", "xyz", ""},
        {"ombrixhub:auth", true, "", "", ""},
        {"ombrixhub://auth/more/words?code=c1&state=s1", true, "c1", "s1", ""},
        {"ombrixhub://auth?error=access_denied&state=s%2B1%3D", true, "", "s+1=", "access_denied"},
        {"ombrixhub://auth?state=a+b%20c", true, "", "a b c", ""},
        {"ombrixhub://auth?code=first&code=second&&unknown=1&Code=no", true, "second", "", ""},
        {"ombrixhub://auth?code&state=", true, "", "", ""},
        // Escapes that decode to bytes which are not UTF-8 become U+FFFD instead of reaching JUCE's walker.
        {"ombrixhub://auth?code=%C3%A9&state=%C3", true, "\xc3\xa9", "\xef\xbf\xbd", ""},
        {"ombrixhub://auth?state=a%00b&error=%FF%FE", true, "",
         "a\xef\xbf\xbd"
         "b",
         "\xef\xbf\xbd\xef\xbf\xbd"},
        {"ombrixhub://auth?code=%2&state=%zz%&error=%%41", true, "%2", "%zz%", "%A"},
        {"ombrixhub://authx?code=abc", false, "", "", ""},
        {"ombrixhub://open?code=abc", false, "", "", ""},
        {"https://auth?code=abc", false, "", "", ""},
        {":auth?code=abc", false, "", "", ""},
        {"--no-intro", false, "", "", ""},
        {"", false, "", "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto link = parseDeepLink (c.text);
        EXPECT_EQ (link.isAuth, c.isAuth);
        // Read as UTF-8, so the byte escapes in the table compare as the characters they encode.
        EXPECT_EQ (link.code, juce::String::fromUTF8 (c.code));
        EXPECT_EQ (link.state, juce::String::fromUTF8 (c.state));
        EXPECT_EQ (link.error, juce::String::fromUTF8 (c.error));
    }
}
