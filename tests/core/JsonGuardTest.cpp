#include "core/JsonGuard.h"

#include <gtest/gtest.h>

TEST (JsonGuard, RefusesDeepNestingWithoutCrashing)
{
    EXPECT_TRUE (hub::parseJsonGuarded (juce::String::repeatedString ("[", 100000)).isVoid());
    EXPECT_TRUE (hub::parseJsonGuarded (juce::String::repeatedString ("{\"a\":", 200000)).isVoid());

    const auto atLimit = juce::String::repeatedString ("[", hub::maxJsonNesting) +
                         juce::String::repeatedString ("]", hub::maxJsonNesting);
    EXPECT_TRUE (hub::parseJsonGuarded (atLimit).isArray());

    const auto overLimit = "[" + atLimit + "]";
    EXPECT_TRUE (hub::parseJsonGuarded (overLimit).isVoid());
}

TEST (JsonGuard, BracketsInsideStringsDoNotCount)
{
    const auto deepLookingString = "{\"s\": \"" + juce::String::repeatedString ("[{", 5000) + "\\\"]\"}";
    const auto parsed = hub::parseJsonGuarded (deepLookingString);

    ASSERT_TRUE (hub::isJsonObject (parsed));
    EXPECT_TRUE (parsed["s"].toString().endsWith ("\"]"));
}

TEST (JsonGuard, OnlyWellFormedDocumentsParse)
{
    const char* malformed[] = {
        "",
        "   ",
        "{",
        "{\"a\":",
        "[1,2",
        "{\"a\":\"\\q\"}",
        "nul",
        "{\"a\" 1}",
        "<html>502</html>",
        "[1,]",
        "{\"a\":1,}",
        "{'a':1}",
        "[01]",
        "[1.]",
        "[.5]",
        "[1e]",
        "[\"\\u12\"]",
        "[\"tab\there\"]",
        "{\"a\":1} trailing",
        "[true false]",
        "{a:1}",
        "[NaN]",
        "[+1]",
    };

    for (auto* text : malformed)
    {
        SCOPED_TRACE (text);
        EXPECT_FALSE (hub::isWellFormedJson (text));
        EXPECT_TRUE (hub::parseJsonGuarded (text).isVoid());
    }

    const char* wellFormed[] = {
        "{}",
        "[]",
        " {\"ok\":true,\"n\":7} ",
        "[-0.5e+10, 1E-3, 0]",
        "\"\\u00e9\\n\"",
        "null",
        "12345678901234567890123",
        "1e999999",
        "{\"nested\":{\"list\":[{\"x\":[null,false]}]}}",
        "[\"caf\xc3\xa9\"]",
    };

    for (auto* text : wellFormed)
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (hub::isWellFormedJson (juce::String::fromUTF8 (text)));
    }

    EXPECT_EQ ((int) hub::parseJsonGuarded (R"({"ok":true,"n":7})")["n"], 7);
}

TEST (JsonGuard, InvalidUtf8InsideStringsIsRefused)
{
    // A stray continuation byte, a cut sequence, an overlong form, a surrogate, a lead byte past U+10FFFF.
    const char* invalid[] = {"[\"ok\xa2\"]",           "[\"\xe6\x61\"]",
                             "[\"\xc0\xaf\"]",         "[\"\xed\xa0\x80\"]",
                             "[\"\xf5\x80\x80\x80\"]", "{\"ok\xa2:\xe6\x61lon\":\"x\"}"};

    for (auto* text : invalid)
    {
        SCOPED_TRACE (juce::String::toHexString (text, (int) strlen (text)));
        EXPECT_TRUE (hub::parseJsonGuarded (juce::String::fromUTF8 (text)).isVoid());
    }

    const auto valid = juce::String::fromUTF8 ("[\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9\"]");
    EXPECT_EQ (hub::parseJsonGuarded (valid)[0].toString(), valid.substring (2, valid.length() - 2));
}

TEST (JsonGuard, ArraysAreNotObjects)
{
    EXPECT_FALSE (hub::isJsonObject (hub::parseJsonGuarded ("[1]")));
    EXPECT_TRUE (hub::isJsonObject (hub::parseJsonGuarded ("{}")));
    EXPECT_FALSE (hub::isJsonObject ({}));
}
