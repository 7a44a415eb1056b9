/*
 * Checks how a legal-versions reply becomes a stamp and two addresses, and how ConsentState uses
 * that reply to decide what a sign-in sends. Bodies are parsed with parseJsonGuarded and then read
 * by readLegalVersions. The consent test then drives acceptance and reset through a single
 * ConsentState.
 */
#include "account/LegalVersions.h"
#include "core/JsonGuard.h"

#include <gtest/gtest.h>

namespace hub
{
TEST (LegalVersions, readsOnlyAUsableStampAndUsableAddresses)
{
    // These defaults are what any reply without a usable address must fall back to, valid or not.
    const juce::String terms = LegalVersions::defaultTermsUrl, privacy = LegalVersions::defaultPrivacyUrl;

    // A reply counts only with status 200, ok true and an object under data. The stamp is trimmed,
    // and a number becomes its text. JSON null, the text "null", objects, arrays and booleans all
    // leave the reply invalid with an empty stamp. An address is kept, trimmed, only if it uses
    // http or https; otherwise the default stays.
    const struct
    {
        const char* name;
        int status;
        const char* body;
        bool valid;
        const char* stamp;
        juce::String termsUrl, privacyUrl;
    } cases[] = {
        {"complete", 200,
         R"({"ok":true,"data":{"terms_privacy_version":" 2026-01 ","terms":{"url":"https://t.example/t"},"privacy":{"url":"http://p.example/p"}}})",
         true, "2026-01", "https://t.example/t", "http://p.example/p"},
        {"terms address not http", 200,
         R"({"ok":true,"data":{"terms_privacy_version":"v7","terms":{"url":"ftp://t"},"privacy":{"url":" https://p "}}})",
         true, "v7", terms, "https://p"},
        {"numeric stamp", 200, R"({"ok":true,"data":{"terms_privacy_version":12}})", true, "12", terms,
         privacy},
        {"stamp text null", 200, R"({"ok":true,"data":{"terms_privacy_version":"null"}})", false, "", terms,
         privacy},
        {"stamp JSON null", 200, R"({"ok":true,"data":{"terms_privacy_version":null}})", false, "", terms,
         privacy},
        {"stamp an object", 200, R"({"ok":true,"data":{"terms_privacy_version":{"v":"2026-01"}}})", false, "",
         terms, privacy},
        {"stamp an array", 200, R"({"ok":true,"data":{"terms_privacy_version":["2026-01"]}})", false, "",
         terms, privacy},
        {"stamp a boolean", 200, R"({"ok":true,"data":{"terms_privacy_version":true}})", false, "", terms,
         privacy},
        {"ok false", 200, R"({"ok":false,"data":{"terms_privacy_version":"v1"}})", false, "", terms, privacy},
        {"no ok", 200, R"({"data":{"terms_privacy_version":"v1"}})", false, "", terms, privacy},
        {"data not object", 200, R"({"ok":true,"data":"v1"})", false, "", terms, privacy},
        {"status 500", 500, R"({"ok":true,"data":{"terms_privacy_version":"v1"}})", false, "", terms,
         privacy},
        {"not JSON", 200, "<html>", false, "", terms, privacy},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto versions = readLegalVersions (c.status, parseJsonGuarded (c.body));
        EXPECT_EQ (versions.valid, c.valid);
        EXPECT_EQ (versions.stamp, juce::String (c.stamp));
        EXPECT_EQ (versions.termsUrl, c.termsUrl);
        EXPECT_EQ (versions.privacyUrl, c.privacyUrl);
    }
}

TEST (LegalVersions, consentIsAcceptedOnceAndDecidesWhatIsSent)
{
    ConsentState consent;
    consent.newsletter = true;
    // Before any legal reply and before acceptance, no stamp is sent, and a set newsletter flag
    // still does not opt in.
    EXPECT_EQ (consent.stampToSend(), "");
    EXPECT_FALSE (consent.newsletterOptIn());

    consent.legal =
        readLegalVersions (200, parseJsonGuarded (R"({"ok":true,"data":{"terms_privacy_version":"v3"}})"));
    // A loaded stamp alone is not enough; acceptance must come first.
    EXPECT_EQ (consent.stampToSend(), "") << "a stamp is sent only after acceptance";

    // acceptConsent returns true only on its first call. From then on the stamp and the newsletter
    // choice are both sent.
    EXPECT_TRUE (consent.acceptConsent());
    EXPECT_FALSE (consent.acceptConsent());
    EXPECT_EQ (consent.stampToSend(), "v3");
    EXPECT_TRUE (consent.newsletterOptIn());

    // reset clears acceptance and the newsletter flag and restores the default addresses, so the
    // legal versions count as not loaded until they are read again.
    consent.reset();
    EXPECT_FALSE (consent.consentAccepted);
    EXPECT_FALSE (consent.newsletter);
    EXPECT_FALSE (consent.legalLoaded());
    EXPECT_EQ (consent.legal.termsUrl, LegalVersions::defaultTermsUrl);
}
} // namespace hub
