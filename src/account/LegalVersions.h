#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** Which version of the terms and privacy policy is current, and where they are read. */
struct LegalVersions
{
    /** The built-in addresses, used until a fetch supplies others and whenever one fails. */
    static constexpr const char* defaultTermsUrl = "https://www.ombrix.com/legal/terms";
    static constexpr const char* defaultPrivacyUrl = "https://www.ombrix.com/legal/privacy-policy";

    bool valid = false; ///< a usable stamp was read
    juce::String stamp; ///< the version identifier sent with sign-in; empty when not valid
    juce::String termsUrl = defaultTermsUrl;
    juce::String privacyUrl = defaultPrivacyUrl;
};

/** Reads the current legal versions from apiBaseUrl() + "/api/legalVersions" (no authorisation, probe
    time-out). Any failure (no answer, non-2xx, "ok" not true, no usable stamp, unparseable body) gives
    valid false with the built-in addresses. Blocks: worker thread.
*/
LegalVersions fetchLegalVersions();

/** Reads a legalVersions answer (status and parsed body) as fetchLegalVersions does. Pure. */
LegalVersions readLegalVersions (int status, const juce::var& json);

/** The "[Consent] legal versions ..." line written when a fetch is applied. Pure. */
juce::String describeLegalVersions (const LegalVersions& versions);

//==============================================================================
/** What the sign-in screen knows about consent: whether the user accepted by pressing a sign-in button,
    the newsletter choice, and the legal versions last applied. Message thread.
*/
struct ConsentState
{
    bool consentAccepted = false;
    bool newsletter = false;
    LegalVersions legal;
    bool fetchRequested = false;
    bool fetchInFlight = false;

    bool legalLoaded() const { return legal.valid; }

    /** Records acceptance once, logging "[Consent] accepted by pressing a door, stamp=...".
        Returns true when this call recorded it (false when it was already accepted). */
    bool acceptConsent();

    /** The stamp a sign-in request carries as accept_terms_version: the trimmed stamp when consent was
        accepted and a usable stamp was applied; empty when the key is to be left out. */
    juce::String stampToSend() const;

    /** The newsletter_opt_in value: accepted and ticked. */
    bool newsletterOptIn() const { return consentAccepted && newsletter; }

    /** Back to the start: not accepted, unticked, built-in addresses, no stamp, fetch allowed again. */
    void reset();
};
} // namespace hub
