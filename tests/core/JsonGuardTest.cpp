#include "core/JsonGuard.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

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

TEST (JsonGuard, NumbersAreNeverWrapped)
{
    // JUCE's parser accumulates integers in 64 bits without a check: these came back as 1, as a negative
    // number, and as 0 before the guard took them apart.
    const struct
    {
        const char* text;
        double expected;
    } beyond64Bits[] = {
        {"18446744073709551617", 18446744073709551617.0},
        {"9223372036854775808", 9223372036854775808.0},
        {"-9223372036854775809", -9223372036854775809.0},
        {"18446744073709551616", 18446744073709551616.0},
        {"123456789012345678901234567890", 123456789012345678901234567890.0},
    };

    for (const auto& c : beyond64Bits)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = hub::parseJsonGuarded (juce::String ("{\"exp\":") + c.text + "}")["exp"];
        EXPECT_TRUE (parsed.isDouble());
        EXPECT_DOUBLE_EQ ((double) parsed, c.expected);
    }

    const auto largest = hub::parseJsonGuarded ("[9223372036854775807,-9223372036854775807,42,-0]");
    EXPECT_EQ ((juce::int64) largest[0], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) largest[1], -std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((int) largest[2], 42);

    // Beyond a double's range a number is unusable: it reads as null, not as "inf".
    const auto huge =
        hub::parseJsonGuarded (R"({"stamp":1e999999,"neg":-2.5e400,"fine":1e308,"tiny":1e-999999})");
    ASSERT_TRUE (hub::isJsonObject (huge));
    EXPECT_TRUE (huge["stamp"].isVoid());
    EXPECT_TRUE (huge["neg"].isVoid());
    EXPECT_EQ (hub::jsonScalarText (huge["stamp"]), juce::String());
    EXPECT_DOUBLE_EQ ((double) huge["fine"], 1e308);
    EXPECT_DOUBLE_EQ ((double) huge["tiny"], 0.0);
}

TEST (JsonGuard, BytesWithRawControlCharactersOrInvalidUtf8DoNotParse)
{
    const auto parseBytes = [] (const std::string& bytes)
    { return hub::parseJsonGuarded (bytes.data(), bytes.size()); };

    using namespace std::string_literals;
    EXPECT_TRUE (parseBytes ("{\"v\":\"2026\0\"}"s).isVoid()) << "a raw zero byte inside a string";
    EXPECT_TRUE (parseBytes ("{\"v\":\"a\x01z\"}"s).isVoid());
    EXPECT_TRUE (parseBytes ("{\"v\":\"a\x1fz\"}"s).isVoid());
    EXPECT_TRUE (parseBytes ("{\"v\":\"caf\xff\"}"s).isVoid());
    EXPECT_TRUE (parseBytes ("{\"v\":1}\0"s).isVoid()) << "a zero byte after the document";
    EXPECT_TRUE (parseBytes (""s).isVoid());

    const auto clean = parseBytes ("{\"v\":\"caf\xc3\xa9\"}"s);
    EXPECT_EQ (clean["v"].toString(), juce::String::fromUTF8 ("caf\xc3\xa9"));

    // Files are read through the same bytes.
    const juce::TemporaryFile file (".json");
    const auto withZero = "\xef\xbb\xbf{\"v\":\"a\0b\"}"s;
    file.getFile().replaceWithData (withZero.data(), withZero.size());
    EXPECT_TRUE (hub::loadJsonFile (file.getFile()).isVoid());
    file.getFile().replaceWithText ("{\"v\":\"ab\"}");
    EXPECT_EQ (hub::loadJsonFile (file.getFile())["v"].toString(), "ab");
}
