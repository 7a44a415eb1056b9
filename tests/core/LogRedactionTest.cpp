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
        {R"({"token":null,"email":"a@b.c"})", R"({"token":null,"<redacted>":"a@b.c"})"},
        {R"({"token":"unterminated)", R"({"token":"unterminated)"},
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
