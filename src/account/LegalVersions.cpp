/*
 * Fetches the current terms-and-privacy version from the service and keeps the user's consent for
 * sign-in. readLegalVersions accepts a reply only when it is 2xx, ok and carries a non-empty
 * stamp, and takes the terms and privacy addresses from it or falls back to the built-in ones.
 * fetchLegalVersions performs the request and logs the outcome. ConsentState records acceptance
 * once and gives out the stamp to send only when both consent and a loaded version exist.
 */
#include "account/LegalVersions.h"

#include "core/HubConfig.h"
#include "core/HubHelpers.h"
#include "core/JsonGuard.h"
#include "core/LogRedaction.h"
#include "service/ServiceClient.h"

namespace hub
{
namespace
{
constexpr const char* legalVersionsPath = "/api/legalVersions";

juce::String usableStamp (const juce::var& value)
{
    const auto stamp = jsonScalarText (value).trim();
    // The literal text "null" counts as no stamp, just as an empty one does.
    return stamp == "null" ? juce::String() : stamp;
}

// Only addresses that start with "http" replace the built-in ones.
juce::String addressOr (const juce::var& section, const juce::String& fallback)
{
    const auto address = section.getProperty ("url", {}).toString().trim();
    return address.startsWithIgnoreCase ("http") ? address : fallback;
}
} // namespace

LegalVersions readLegalVersions (int status, const juce::var& json)
{
    LegalVersions versions;

    // Every rejection returns the versions untouched, so valid stays unset and the built-in
    // addresses are not copied in.
    if (status < 200 || status > 299 || ! json.isObject() ||
        ! static_cast<bool> (json.getProperty ("ok", false)))
        return versions;

    const auto data = json.getProperty ("data", {});

    if (! data.isObject())
        return versions;

    const auto stamp = usableStamp (data.getProperty ("terms_privacy_version", {}));

    if (stamp.isEmpty())
        return versions;

    versions.valid = true;
    versions.stamp = stamp;
    versions.termsUrl = addressOr (data.getProperty ("terms", {}), LegalVersions::defaultTermsUrl);
    versions.privacyUrl = addressOr (data.getProperty ("privacy", {}), LegalVersions::defaultPrivacyUrl);
    return versions;
}

LegalVersions fetchLegalVersions()
{
    juce::Logger::writeToLog (juce::String ("[Auth] GET ") + legalVersionsPath);

    const auto reply = probeGet (HubConfig::apiBaseUrl() + legalVersionsPath, 5);

    if (! reply.responded)
    {
        juce::Logger::writeToLog (juce::String ("[Auth] ") + legalVersionsPath +
                                  " -> transport failure (no stream)");
        return {};
    }

    const auto versions = readLegalVersions (reply.status, reply.json);

    // The whole line, stamp included, passes through redactForLog before it is written.
    juce::Logger::writeToLog (
        redactForLog (juce::String ("[Auth] ") + legalVersionsPath + " -> " + juce::String (reply.status) +
                      (versions.valid ? " stamp=" + versions.stamp : juce::String (" (no usable stamp)"))));
    return versions;
}

juce::String describeLegalVersions (const LegalVersions& versions)
{
    if (! versions.valid)
        return "[Consent] legal versions unreadable (the card keeps its built-in addresses, no stamp will be "
               "sent)";

    return "[Consent] legal versions stamp=" + versions.stamp + " terms=" + versions.termsUrl +
           " privacy=" + versions.privacyUrl;
}

bool ConsentState::acceptConsent()
{
    // A second acceptance returns false and writes no second log line.
    if (consentAccepted)
        return false;

    consentAccepted = true;
    juce::Logger::writeToLog (redactForLog ("[Consent] accepted by pressing a door, stamp=" +
                                            (legalLoaded() ? legal.stamp : juce::String ("<not read yet>"))));
    return true;
}

juce::String ConsentState::stampToSend() const
{
    // Without consent, or before the versions are loaded, this is empty, and verifyLoginCode and
    // googleFinish then leave accept_terms_version out.
    return consentAccepted && legalLoaded() ? legal.stamp.trim() : juce::String();
}

void ConsentState::reset()
{
    consentAccepted = false;
    newsletter = false;
    // Clearing legal together with fetchRequested returns the state to how it was before any
    // fetch.
    legal = {};
    fetchRequested = false;
}
} // namespace hub
