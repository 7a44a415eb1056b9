/*
 * Unit tests of the email sign-in rules that need no service. They cover address validation, the
 * mapping from a reason word or an HTTP status and body to the sentence shown, trimming the client
 * version, reading a verify reply, and refusing malformed input before any request. Each table
 * case runs under SCOPED_TRACE, so a failure names its input.
 */
#include "account/EmailSignIn.h"
#include "core/JsonGuard.h"

#include <gtest/gtest.h>

// The sentences users read, written out here so that a changed word in the code shows up as a failure.
namespace shown
{
const char* const invalidEmail = "Enter a valid email address.";
const char* const invalidCode = "Enter the 6-digit login code.";
const char* const consentRequired = "Accept the updated terms and privacy policy.";
const char* const incorrectCode = "The login code is incorrect. Check the code and try again.";
const char* const expiredCode = "The login code has expired or is locked. Send a new code and try again.";
const char* const tooManyAttempts = "Too many attempts. Wait a few minutes, then request a new code.";
const char* const notVerified = "The login code could not be verified. Request a new code and try again.";
} // namespace shown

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
        {"consent_required", shown::consentRequired},
        {"invalid_code", shown::incorrectCode},
        {"invalid_email_or_code", shown::incorrectCode},
        {"invalid_email", shown::incorrectCode},
        {"code_expired", shown::expiredCode},
        {"code_locked", shown::expiredCode},
        {"too_many_requests", shown::tooManyAttempts},
        {"", shown::notVerified},
        {"INVALID_CODE", shown::notVerified},
        {"something_else", shown::notVerified},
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
        {400, R"({"reason":"code_expired"})", shown::expiredCode},
        {500, R"({"reason":"too_many_requests"})", shown::tooManyAttempts},
        {429, R"({"ok":false})", shown::tooManyAttempts},
        {429, "", shown::tooManyAttempts},
        {410, R"({"reason":"gone"})", shown::expiredCode},
        {401, R"({"reason":""})", shown::incorrectCode},
        {403, "", shown::incorrectCode},
        {403, R"({"reason":"unknown_word"})", shown::notVerified},
        {401, R"({"reason":"consent_required"})", shown::consentRequired},
        {400, R"({"reason":"bad"})", shown::incorrectCode},
        {422, "", shown::incorrectCode},
        {500, "<html>proxy</html>", shown::notVerified},
        {503, R"({"reason":"maintenance"})", shown::notVerified},
        {400, R"(["code_expired"])", shown::incorrectCode},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        EXPECT_EQ (statusMessage (c.status, parseJsonGuarded (c.body)), juce::String (c.message));
    }
}

TEST (EmailSignInRules, clientVersionIsCutToThreeParts)
{
    // At most the first three dot-separated parts are kept after trimming; fewer parts are
    // returned as they are.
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
        {R"({"ok":true,"data":{"token":{"a":1},"email":"a@b.c"}})", false, "", shown::incorrectCode},
        {R"({"ok":false,"reason":{"word":"code_expired"}})", false, "", shown::notVerified},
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
    EXPECT_EQ (sendLoginCode ("not an address").message, shown::invalidEmail);

    // Five malformed codes: too short, too long, a letter, empty, and an inner space.
    for (const auto* code : {"12345", "1234567", "12a456", "", "12 456"})
    {
        SCOPED_TRACE (code);
        const auto outcome = verifyLoginCode ("a@b.c", code, "1.0", true, "v1", false);
        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, shown::invalidCode);
    }
}
} // namespace hub
