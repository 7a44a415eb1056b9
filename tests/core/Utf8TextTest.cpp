/*
 * Tests the UTF-8 helpers: textFromUtf8 turns invalid bytes into replacement characters, validUtf8
 * does the same for a juce::String built from unchecked bytes, and loadTextFile drops a leading
 * byte order mark, repairs the rest and gives an empty string for a missing file.
 */
#include "core/Utf8Text.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST (Utf8Text, InvalidSequencesBecomeReplacementCharacters)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // r is the replacement character in UTF-8; the cases show one r per rejected byte, so the
    // overlong, surrogate and out-of-range cases give two, three and four.
    const std::string r = "\xef\xbf\xbd";
    const Case cases[] = {
        {"plain ASCII", "ombrixhub://auth?x=1", "ombrixhub://auth?x=1"},
        {"valid multi-byte", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9"},
        {"lead byte cut off at the end", "abc\xe6", "abc" + r},
        {"stray continuation byte", "ok\xa2:", "ok" + r + ":"},
        {"lead byte swallowing ASCII", "\xe6\x61l", r + "al"},
        {"overlong slash", "\xc0\xaf", r + r},
        {"surrogate half", "\xed\xa0\x80", r + r + r},
        {"past U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
        {"zero byte inside", std::string ("a\0b", 3), "a" + r + "b"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto text = hub::textFromUtf8 (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (std::string (text.toRawUTF8()), c.expected);
        // The length passed counts the terminating zero, so the check covers the whole repaired
        // text.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) c.expected.size() + 1));
    }
}

TEST (Utf8Text, StringsHoldingUncheckedBytesAreMadeSafeToWalk)
{
    // What JUCE makes of argv: the bytes as they came.
    const char raw[] = "ombrixhub://auth?code=a&state=\xe6";
    const auto unchecked = juce::String::fromUTF8 (raw, (int) sizeof (raw) - 1);

    const auto safe = hub::validUtf8 (unchecked);
    EXPECT_EQ (safe, juce::String::fromUTF8 ("ombrixhub://auth?code=a&state=\xef\xbf\xbd"));
    // Once repaired, the query still splits at & into its two parameters, code and state.
    EXPECT_EQ (juce::StringArray::fromTokens (safe.fromFirstOccurrenceOf ("?", false, false), "&", {}).size(),
               2);
}

TEST (Utf8Text, LoadTextFileDropsTheByteOrderMark)
{
    hub::test::TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("hub-config.json");
    const char bytes[] = "\xef\xbb\xbf{\"API_BASE_URL\":\"http://a\xff\"}";
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));

    EXPECT_EQ (hub::loadTextFile (file),
               juce::String::fromUTF8 ("{\"API_BASE_URL\":\"http://a\xef\xbf\xbd\"}"));
    EXPECT_EQ (hub::loadTextFile (folder.path().getChildFile ("missing.json")), juce::String());
}
