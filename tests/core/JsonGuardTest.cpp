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

    ASSERT_TRUE (parsed.isObject());
    EXPECT_TRUE (parsed["s"].toString().endsWith ("\"]"));
}

TEST (JsonGuard, MalformedDocumentsGiveVoid)
{
    for (auto* text : {"", "{", "{\"a\":", "[1,2", "{\"a\":\"\\q\"}", "nul", "{\"a\" 1}", "<html>502</html>"})
    {
        SCOPED_TRACE (text);
        EXPECT_TRUE (hub::parseJsonGuarded (text).isVoid());
    }

    EXPECT_EQ ((int) hub::parseJsonGuarded (R"({"ok":true,"n":7})")["n"], 7);
}
