#include "core/LogRedaction.h"

#include <gtest/gtest.h>

TEST (LogRedaction, MasksQueriesTokenFieldsAndBearerTokens)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"[API] GET https://api.test/api/x?email=a@b.c -> 200",
         "[API] GET https://api.test/api/x?<redacted> -> 200"},
        {"see (https://a.test/p?q=1) and 'http://b.test/?k' done",
         "see (https://a.test/p?<redacted>) and 'http://b.test/?<redacted>' done"},
        {"url \"https://a.test/path\" has no query", "url \"https://a.test/path\" has no query"},
        {R"(body: {"ok":true,"data":{"token":"eyJ.abc.def","email":"a@b.c"}})",
         R"(body: {"ok":true,"data":{"token":"<redacted>","email":"a@b.c"}})"},
        {R"({"access_token": "x1", "code":"123456"})",
         R"({"access_token": "<redacted>", "code":"<redacted>"})"},
        {R"({"token":null,"email":"a@b.c"})", R"({"token":null,"email":"a@b.c"})"},
        {R"({"token":"unterminated)", R"({"token":"<redacted>)"},
        {"Authorization: Bearer abc.def.ghi", "Authorization: Bearer <redacted>"},
        {"Bearer one Bearer two\tend", "Bearer <redacted> Bearer <redacted>\tend"},
        {"no secrets here", "no secrets here"},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (hub::redactForLog (c.input), juce::String (c.expected));
    }
}

TEST (LogRedaction, MasksEveryCommonShapeOfASecret)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"refresh_token":"r1","id_token":"i1"})",
         R"({"refresh_token":"<redacted>","id_token":"<redacted>"})"},
        {R"({"token" : "spaced", "Access_Token"	:"tabbed"})",
         R"({"token" : "<redacted>", "Access_Token"	:"<redacted>"})"},
        {R"({"code":123456,"email":"a@b.c"})", R"({"code":<redacted>,"email":"a@b.c"})"},
        {R"({"client_secret":"s","password":"p","code_verifier":"v","CODE":-1.5e3})",
         R"({"client_secret":"<redacted>","password":"<redacted>","code_verifier":"<redacted>","CODE":<redacted>})"},
        {R"({"reason":"code_expired","tokens":[1,2]})", R"({"reason":"code_expired","tokens":[1,2]})"},
        {R"({"note":"say "token": "x"","token":"t"})", R"({"note":"say "token": "x"","token":"<redacted>"})"},
        {"authorization: bearer x.y.z", "authorization: bearer <redacted>"},
        {"Authorization: Bearer	abc", "Authorization: Bearer	<redacted>"},
        {"BEARER   abc def", "BEARER   <redacted> def"},
        {"the bearer", "the bearer"},
        {"GET HTTPS://api.test/x?token=abc done", "GET HTTPS://api.test/x?<redacted> done"},
        {"back to https://app.test/cb#access_token=abc&state=1", "back to https://app.test/cb#<redacted>"},
        {"https://user:password@host.test/path?q=1", "https://<redacted>@host.test/path?<redacted>"},
        {"http://token@host.test/", "http://<redacted>@host.test/"},
        {"https://host.test/a@b", "https://host.test/a@b"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (hub::redactForLog (c.input), juce::String (c.expected));
    }
}

TEST (LogRedaction, ControlCharactersCannotForgeLines)
{
    EXPECT_EQ (hub::withControlCharactersEscaped ("[Google] failed: x\r\n[Session] forged"),
               "[Google] failed: x\\r\\n[Session] forged");
    EXPECT_EQ (hub::withControlCharactersEscaped ("a\nb\rc\td\x1b[31m"), "a\\nb\\rc\td\\u001b[31m");
    EXPECT_EQ (hub::withControlCharactersEscaped (juce::String::fromUTF8 ("a\xe2\x80\xa8"
                                                                          "b")),
               "a\\u2028b");
    EXPECT_EQ (hub::withControlCharactersEscaped ("plain line"), "plain line");
}

TEST (LogRedaction, MaskEmailKeepsFirstLetterAndDomain)
{
    struct Case
    {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"jane.doe@example.com", "j***@example.com"},
        {"@example.com", "***"},
        {"no-at-sign", "***"},
        {"", "***"},
        {"a@b@c", "a***@b@c"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        EXPECT_EQ (hub::maskEmail (c.input), juce::String (c.expected));
    }
}

TEST (LogRedaction, RedactQueryCutsAtTheFirstQuestionMark)
{
    EXPECT_EQ (hub::redactQuery ("ombrixhub://auth?code=1&state=2"), "ombrixhub://auth?<redacted>");
    EXPECT_EQ (hub::redactQuery ("--no-intro"), "--no-intro");
}
