#include "account/EmailSignIn.h"
#include "core/JsonGuard.h"

#include <gtest/gtest.h>

namespace hub
{
TEST (EmailSignInRules, emailValidation)
{
    const struct
    {
        const char* address;
        bool valid;
    } cases[] = {
        {"a@b.c", true},
        {"  someone@example.com  ", true},
        {"first.last@sub.example.org", true},
        {"@b.c", false},
        {"a@.c", false},
        {"a@bc", false},
        {"a b@c.d", false},
        {"a@b.c d", false},
        {"a\t@b.c", false},
        {"a.b@c", false},
        {"", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (isValidEmail (c.address), c.valid);
    }
}

TEST (EmailSignInRules, everyReasonWordHasItsSentence)
{
    const struct
    {
        const char* reason;
        const char* message;
    } cases[] = {
        {"consent_required", SignInText::consentRequired},
        {"invalid_code", SignInText::incorrectCode},
        {"invalid_email_or_code", SignInText::incorrectCode},
        {"invalid_email", SignInText::incorrectCode},
        {"code_expired", SignInText::expiredCode},
        {"code_locked", SignInText::expiredCode},
        {"too_many_requests", SignInText::tooManyAttempts},
        {"", SignInText::notVerified},
        {"INVALID_CODE", SignInText::notVerified},
        {"something_else", SignInText::notVerified},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reason);
        EXPECT_EQ (reasonMessage (c.reason), juce::String (c.message));
    }
}

TEST (EmailSignInRules, statusMessageTakesTheFirstRuleThatApplies)
{
    const struct
    {
        int status;
        const char* body;
        const char* message;
    } cases[] = {
        {400, R"({"reason":"code_expired"})", SignInText::expiredCode},
        {500, R"({"reason":"too_many_requests"})", SignInText::tooManyAttempts},
        {429, R"({"ok":false})", SignInText::tooManyAttempts},
        {429, "", SignInText::tooManyAttempts},
        {410, R"({"reason":"gone"})", SignInText::expiredCode},
        {401, R"({"reason":""})", SignInText::incorrectCode},
        {403, "", SignInText::incorrectCode},
        {403, R"({"reason":"unknown_word"})", SignInText::notVerified},
        {401, R"({"reason":"consent_required"})", SignInText::consentRequired},
        {400, R"({"reason":"bad"})", SignInText::incorrectCode},
        {422, "", SignInText::incorrectCode},
        {500, "<html>proxy</html>", SignInText::notVerified},
        {503, R"({"reason":"maintenance"})", SignInText::notVerified},
        {400, R"(["code_expired"])", SignInText::incorrectCode},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        EXPECT_EQ (statusMessage (c.status, parseJsonGuarded (c.body)), juce::String (c.message));
    }
}

TEST (EmailSignInRules, clientVersionIsCutToThreeParts)
{
    EXPECT_EQ (cutClientVersion ("0.13.9.14"), "0.13.9");
    EXPECT_EQ (cutClientVersion (" 1.2.3 "), "1.2.3");
    EXPECT_EQ (cutClientVersion ("2.0"), "2.0");
    EXPECT_EQ (cutClientVersion ("1.2.3.4.5"), "1.2.3");
}

TEST (EmailSignInRules, verifyReplyReadsOnlyStringsAsTheTokenAndTheAddress)
{
    const struct
    {
        const char* body;
        bool ok;
        const char* email;
        const char* message;
    } cases[] = {
        {R"({"ok":true,"data":{"token":"t1","email":"Back@Example.com"}})", true, "Back@Example.com", ""},
        {R"({"ok":true,"data":{"token":"t1","email":""}})", true, "sent@example.com", ""},
        {R"({"ok":true,"data":{"token":"t1","email":{"a":1}}})", true, "sent@example.com", ""},
        {R"({"ok":true,"data":{"token":"t1","email":[1]}})", true, "sent@example.com", ""},
        {R"({"ok":true,"data":{"token":"t1","email":true}})", true, "sent@example.com", ""},
        {R"({"ok":true,"data":{"token":{"a":1},"email":"a@b.c"}})", false, "", SignInText::incorrectCode},
        {R"({"ok":false,"reason":{"word":"code_expired"}})", false, "", SignInText::notVerified},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.body);
        const auto outcome = readVerifyReply ({true, 200, parseJsonGuarded (c.body)}, "sent@example.com");
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.email, juce::String (c.email));
        EXPECT_EQ (outcome.message, juce::String (c.message));
    }
}

TEST (EmailSignInRules, malformedInputIsRefusedWithoutARequest)
{
    // No service is configured for these: a request would come back as a network error instead.
    EXPECT_EQ (sendLoginCode ("not an address").message, SignInText::invalidEmail);

    for (const auto* code : {"12345", "1234567", "12a456", "", "12 456"})
    {
        SCOPED_TRACE (code);
        const auto outcome = verifyLoginCode ("a@b.c", code, "1.0", true, "v1", false);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, SignInText::invalidCode);
    }
}
} // namespace hub
