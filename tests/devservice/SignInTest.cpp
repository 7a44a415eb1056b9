/*
 * Tests email code sign-in, the browser start and finish flow with a verifier and its derived
 * challenge, and signed tokens. All of it runs on the service's own clock, so expiry is reached by
 * advancing that clock instead of waiting. Codes are read back from the service itself, not from
 * any sent message.
 */
#include "ServiceFixture.h"

#include <DevCrypto.h>

namespace
{
using devservice_tests::jsonObject;
// Must equal the terms version the service publishes, which a later test checks.
const juce::String stamp{"2026-03-01"};
const juce::String email{"listener@example.com"};

class DevServiceSignIn : public devservice_tests::ServiceFixture
{
protected:
    // Fails the test without stopping it if sending is refused, and returns the code the service
    // recorded for the address.
    juce::String sendCode()
    {
        const auto sent = postJson ("/api/sendHubLoginCode", jsonObject ({{"email", email}}));
        EXPECT_TRUE (sent && sent->status == 200);
        return service->lastLoginCode (email);
    }

    // With the default, the current stamp is sent. A void value leaves the accept_terms_version
    // field out of the body entirely.
    httplib::Result verify (const juce::String& code, const juce::var& termsVersion = stamp)
    {
        auto body = jsonObject ({{"email", email}, {"code", code}, {"client", "hub-windows"}});

        if (! termsVersion.isVoid())
            body.getDynamicObject()->setProperty ("accept_terms_version", termsVersion);

        return postJson ("/api/verifyHubLoginCode", body);
    }

    // Any code other than the real one. It uses "111111" only when the real code is "000000".
    static juce::String wrongCodeFor (const juce::String& code)
    {
        return code == "000000" ? "111111" : "000000";
    }
};

TEST_F (DevServiceSignIn, AddressesAreCheckedLikeTheHubDoes)
{
    // An address needs text before "@", a domain that does not start right after "@", a dot in the
    // domain, and no spaces. An empty address is also refused.
    const std::pair<const char*, int> cases[] = {{"a@b.c", 200}, {"@b.c", 400},    {"a@.c", 400},
                                                 {"a@bc", 400},  {"a b@c.d", 400}, {"", 400}};

    for (const auto& [address, status] : cases)
    {
        SCOPED_TRACE (address);
        const auto answer = postJson ("/api/sendHubLoginCode", jsonObject ({{"email", address}}));
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, status);

        if (status != 200)
        {
            EXPECT_EQ (reasonOf (answer), "invalid_email");
        }
    }
}

TEST_F (DevServiceSignIn, GoodCodeGivesATokenForTheAddress)
{
    const auto code = sendCode();
    ASSERT_EQ (code.length(), 6);
    ASSERT_TRUE (code.containsOnly ("0123456789"));

    const auto answer = verify (code);
    ASSERT_TRUE (answer);
    ASSERT_EQ (answer->status, 200);
    const auto data = parse (answer)["data"];
    EXPECT_EQ (data["email"].toString(), email);
    EXPECT_EQ (service->emailOfValidToken (data["token"].toString()), email);
    // Verifying the same code again after success is refused.
    EXPECT_EQ (reasonOf (verify (code)), "invalid_code") << "a code is spent by a successful sign-in";
}

TEST_F (DevServiceSignIn, ConsentIsRequiredUntilTheCurrentStampIsSent)
{
    const auto code = sendCode();

    // A missing, older or empty stamp each gets 403.
    for (const auto& stale : {juce::var(), juce::var ("2020-01-01"), juce::var ("")})
    {
        SCOPED_TRACE (stale.toString());
        const auto answer = verify (code, stale);
        ASSERT_TRUE (answer);
        EXPECT_EQ (answer->status, 403);
        EXPECT_EQ (reasonOf (answer), "consent_required");
    }

    // The refusals above left the code usable.
    EXPECT_EQ (verify (code)->status, 200) << "a consent refusal does not spend the code";

    // With enforcement off, even a request with no stamp signs in.
    service->setConsentEnforced (false);
    EXPECT_EQ (verify (sendCode(), juce::var())->status, 200);
}

TEST_F (DevServiceSignIn, CodeExpiresWithTheServiceClock)
{
    const auto code = sendCode();
    // 601 seconds on the service clock is past the code's lifetime.
    service->advanceClock (601);
    const auto answer = verify (code);
    ASSERT_TRUE (answer);
    EXPECT_EQ (answer->status, 410);
    EXPECT_EQ (reasonOf (answer), "code_expired");
    EXPECT_EQ (verify (sendCode())->status, 200) << "a new code works again";
}

TEST_F (DevServiceSignIn, FiveWrongTriesLockTheCodeEvenForTheRightOne)
{
    const auto code = sendCode();

    // The fifth wrong try locks the code, and after that even the right code is refused.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (reasonOf (verify (wrongCodeFor (code))), "invalid_code") << "try " << i + 1;

    EXPECT_EQ (reasonOf (verify (code)), "code_locked");
    EXPECT_EQ (verify (sendCode())->status, 200) << "a new code unlocks";
}

TEST_F (DevServiceSignIn, RepeatedSendsAreRefusedWithinTheWindow)
{
    // Five sends go through, and the sixth inside the window is refused. Advancing 601 seconds
    // leaves the window.
    for (int i = 0; i < 5; ++i)
        sendCode();

    const auto refused = postJson ("/api/sendHubLoginCode", jsonObject ({{"email", email}}));
    ASSERT_TRUE (refused);
    EXPECT_EQ (refused->status, 429);
    EXPECT_EQ (reasonOf (refused), "too_many_requests");

    service->advanceClock (601);
    EXPECT_EQ (postJson ("/api/sendHubLoginCode", jsonObject ({{"email", email}}))->status, 200);
}

TEST_F (DevServiceSignIn, LegalVersionsPublishTheStampAndPages)
{
    const auto data = parse (client->Get ("/api/legalVersions"))["data"];
    EXPECT_EQ (data["terms_privacy_version"].toString(), stamp);
    EXPECT_TRUE (data["terms"]["url"].toString().startsWith ("http"));
    EXPECT_TRUE (data["privacy"]["url"].toString().endsWith ("/legal/privacy-policy"));
}

//==============================================================================
class DevServiceGoogle : public devservice_tests::ServiceFixture
{
protected:
    juce::String verifier{"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"};
    juce::String state{"s7Kq0xY1w2v3u4t5s6r7q8p9o0n1m2l3k4j5i6h7g8f"};

    // The challenge is the base64url form of the SHA-256 of the verifier's UTF-8 bytes.
    juce::String challengeOf (const juce::String& v)
    {
        const auto digest = devservice::sha256 (v.toRawUTF8(), v.getNumBytesAsUTF8());
        return devservice::base64UrlEncode (digest.getData(), digest.getSize());
    }

    // The start page must link back to the app with the issued code and the state. The "&amp;" is
    // there because the link sits inside HTML.
    juce::String startFlow()
    {
        const auto page =
            client->Get (("/api/googleStart?challenge=" + challengeOf (verifier) + "&state=" + state)
                             .toStdString()
                             .c_str());
        EXPECT_TRUE (page && page->status == 200);
        const auto code = service->googleCodeForState (state);
        EXPECT_TRUE (
            page &&
            juce::String (page->body).contains ("ombrixhub://auth?code=" + code + "&amp;state=" + state));
        return code;
    }

    httplib::Result finish (const juce::String& code, const juce::String& withVerifier)
    {
        return postJson ("/api/googleFinish", jsonObject ({{"code", code},
                                                           {"client", "hub-windows"},
                                                           {"accept_terms_version", stamp},
                                                           {"newsletter_opt_in", false},
                                                           {"verifier", withVerifier}}));
    }
};

TEST_F (DevServiceGoogle, ProbeAnswers503OnlyWhenSwitchedOff)
{
    EXPECT_EQ (client->Get ("/api/googleStart")->status, 200);
    service->setGoogleAvailable (false);
    EXPECT_EQ (client->Get ("/api/googleStart")->status, 503);
}

TEST_F (DevServiceGoogle, MatchingVerifierGivesATokenOnce)
{
    const auto code = startFlow();
    const auto answer = finish (code, verifier);
    ASSERT_TRUE (answer);
    ASSERT_EQ (answer->status, 200);
    const auto data = parse (answer)["data"];
    EXPECT_EQ (data["email"].toString(), "google.user@example.com");
    EXPECT_EQ (service->emailOfValidToken (data["token"].toString()), "google.user@example.com");
    // A second finish with the same code is refused.
    EXPECT_EQ (reasonOf (finish (code, verifier)), "invalid_code") << "codes are single-use";
}

TEST_F (DevServiceGoogle, WrongVerifierIsRefusedAndSpendsTheCode)
{
    const auto code = startFlow();
    // Swapping characters gives a different verifier, so its hash no longer matches the challenge.
    const auto otherVerifier = verifier.replaceCharacter ('d', 'e');
    const auto answer = finish (code, otherVerifier);
    ASSERT_TRUE (answer);
    EXPECT_EQ (answer->status, 400);
    EXPECT_EQ (reasonOf (answer), "invalid_verifier");
    // The refused attempt spent the code, so even the right verifier fails after it.
    EXPECT_EQ (reasonOf (finish (code, verifier)), "invalid_code");
}

TEST_F (DevServiceGoogle, KnownRfcExampleChallengeMatches)
{
    // The worked example of RFC 7636, appendix B.
    EXPECT_EQ (challengeOf (verifier), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

//==============================================================================
TEST (DevServiceTokens, SignedTokensExpireAndRefuseTampering)
{
    // Never started. Signing and checking tokens work without the HTTP server.
    devservice::DevService service ({});
    const auto token = service.signToken ("a@b.co", service.now() + 60);
    EXPECT_EQ (service.emailOfValidToken (token), "a@b.co");

    // A token is three dot-separated parts. The middle one is base64url JSON that carries exp.
    const auto parts = juce::StringArray::fromTokens (token, ".", "");
    ASSERT_EQ (parts.size(), 3);
    juce::MemoryBlock payload;
    ASSERT_TRUE (devservice::base64UrlDecode (parts[1], payload));
    EXPECT_EQ ((juce::int64) hub::parseJsonGuarded (payload.toString())["exp"], service.now() + 60);

    // Signed with another secret, so the service must refuse it.
    const auto forged = devservice::signHs256Token ("another-secret", "a@b.co", 0, service.now() + 60);
    // Keeps the real header and signature but takes the payload from the other token, so the
    // signature no longer matches the payload.
    const auto swapped =
        parts[0] + "." +
        forged.fromFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf (".", false, false) + "." +
        parts[2];
    const juce::String refused[] = {forged, swapped, parts[0] + "." + parts[1], "", "a.b.c"};

    for (const auto& bad : refused)
        EXPECT_TRUE (service.emailOfValidToken (bad).isEmpty()) << bad;

    // Advancing exactly 60 seconds makes the clock equal exp, and the token is already refused at
    // that moment.
    service.advanceClock (60);
    EXPECT_TRUE (service.emailOfValidToken (token).isEmpty()) << "expired at exp";
}
} // namespace
