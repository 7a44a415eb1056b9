/*
 * Turns the two steps of e-mail sign-in, requesting a code and exchanging it for a token, into
 * AuthOutcome values. sendLoginCode and verifyLoginCode check their input locally, build a JSON
 * body, post it through authPost and hand the reply to readSendReply or readVerifyReply. Those
 * readers test in order for no answer, a non-2xx status and a missing "ok" flag, and verification
 * also needs a token. Refusal sentences come from reasonTable, looked up by the service's reason
 * word, and statusMessage falls back to the HTTP status when the word is not in the table.
 */
#include "account/EmailSignIn.h"

#include "core/JsonGuard.h"
#include "service/ServiceClient.h"

namespace hub
{
namespace
{
struct ReasonText
{
    const char* reason;
    const char* message;
};

// Several reason words share one sentence. Any word not listed here, including an empty one, gets
// notVerified from reasonMessage.
constexpr ReasonText reasonTable[] = {
    {"consent_required", SignInText::consentRequired},
    {"invalid_code", SignInText::incorrectCode},
    {"invalid_email_or_code", SignInText::incorrectCode},
    {"invalid_email", SignInText::incorrectCode},
    {"code_expired", SignInText::expiredCode},
    {"code_locked", SignInText::expiredCode},
    {"too_many_requests", SignInText::tooManyAttempts},
};

bool isKnownReason (const juce::String& reason)
{
    for (const auto& entry : reasonTable)
        if (reason == entry.reason)
            return true;

    return false;
}

juce::String reasonOf (const juce::var& json)
{
    // The empty var default stands in when the reply has no "reason" property at all.
    return jsonScalarText (json.getProperty ("reason", {}));
}

bool isSuccessStatus (int status)
{
    return status >= 200 && status <= 299;
}

bool saysOk (const juce::var& json)
{
    // A reply that is not an object, or that lacks "ok", counts as not ok. A present "ok" goes
    // through var's bool conversion.
    return json.isObject() && static_cast<bool> (json.getProperty ("ok", false));
}

AuthOutcome failure (const juce::String& message, bool consentRequired = false)
{
    AuthOutcome outcome;
    outcome.message = message;
    outcome.consentRequired = consentRequired;
    return outcome;
}

bool isSixDigits (const juce::String& code)
{
    // The caller trims first, so " 012345 " passes, while "12345" and "12 345" fail.
    return code.length() == 6 && code.containsOnly ("0123456789");
}
} // namespace

bool isValidEmail (const juce::String& email)
{
    const auto trimmed = email.trim();
    const auto at = trimmed.indexOfChar ('@');

    // at <= 0 rejects both a missing at-sign (indexOfChar gives -1) and a leading one such as
    // "@x.com".
    if (at <= 0 || trimmed.containsAnyOf (" \t"))
        return false;

    const auto dot = trimmed.indexOfChar (at + 1, '.');
    return dot > at + 1;
}

juce::String reasonMessage (const juce::String& reason)
{
    for (const auto& entry : reasonTable)
        if (reason == entry.reason)
            return entry.message;

    return SignInText::notVerified;
}

juce::String statusMessage (int status, const juce::var& json)
{
    const auto reason = reasonOf (json);

    // A known reason word takes priority over the status, so a 429 carrying "code_expired" shows
    // the expired-code sentence.
    if (isKnownReason (reason))
        return reasonMessage (reason);

    if (status == 429)
        return SignInText::tooManyAttempts;

    if (status == 410)
        return SignInText::expiredCode;

    // For 401 and 403, an unknown non-empty word falls through reasonMessage to notVerified, while
    // an empty word gives incorrectCode.
    if (status == 401 || status == 403)
        return reason.isNotEmpty() ? reasonMessage (reason) : juce::String (SignInText::incorrectCode);

    if (status == 400 || status == 422)
        return SignInText::incorrectCode;

    // Any other status, such as 500, reaches this line only with an unknown or empty word, so it
    // always yields notVerified.
    return reasonMessage (reason);
}

juce::String cutClientVersion (const juce::String& version)
{
    const auto parts = juce::StringArray::fromTokens (version.trim(), ".", {});

    if (parts.size() <= 3)
        return version.trim();

    return parts[0] + "." + parts[1] + "." + parts[2];
}

juce::String applicationVersion()
{
    return HUB_APPLICATION_VERSION;
}

AuthOutcome sendLoginCode (const juce::String& email)
{
    const auto address = email.trim();

    if (! isValidEmail (address))
        return failure (SignInText::invalidEmail);

    // The DynamicObject is released into a var, which then owns it through its reference count.
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("email", address);

    return readSendReply (authPost ("/api/sendHubLoginCode", juce::var (body.release())), address);
}

AuthOutcome readSendReply (const AuthReply& reply, const juce::String& address)
{
    if (! reply.responded)
        return failure (SignInText::networkError);

    // A non-2xx reply is described by statusMessage. A 2xx reply without "ok" true is described by
    // its reason word alone.
    if (! isSuccessStatus (reply.status))
        return failure (statusMessage (reply.status, reply.json));

    if (! saysOk (reply.json))
        return failure (reasonMessage (reasonOf (reply.json)));

    AuthOutcome outcome;
    outcome.ok = true;
    outcome.email = address;
    return outcome;
}

AuthOutcome verifyLoginCode (const juce::String& email, const juce::String& code,
                             const juce::String& clientVersion, bool consentAccepted,
                             const juce::String& termsStamp, bool newsletter)
{
    const auto trimmedCode = code.trim();

    if (! isSixDigits (trimmedCode))
        return failure (SignInText::invalidCode);

    const auto address = email.trim();
    const auto stamp = termsStamp.trim();

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("email", address);
    body->setProperty ("code", trimmedCode);
    body->setProperty ("client", signInClientName);
    body->setProperty ("client_version", cutClientVersion (clientVersion));

    // The terms version is sent only with consent and a non-empty stamp. newsletter_opt_in is
    // always sent, but it is true only when consent was accepted as well.
    if (consentAccepted && stamp.isNotEmpty())
        body->setProperty ("accept_terms_version", stamp);

    body->setProperty ("newsletter_opt_in", consentAccepted && newsletter);

    return readVerifyReply (authPost ("/api/verifyHubLoginCode", juce::var (body.release())), address);
}

AuthOutcome readVerifyReply (const AuthReply& reply, const juce::String& address)
{
    if (! reply.responded)
        return failure (SignInText::networkError);

    if (! isSuccessStatus (reply.status))
        return failure (statusMessage (reply.status, reply.json),
                        reasonOf (reply.json) == "consent_required");

    if (! saysOk (reply.json))
        return failure (reasonMessage (reasonOf (reply.json)));

    const auto data = reply.json.getProperty ("data", {});
    const auto token = data.isObject() ? data.getProperty ("token", {}) : juce::var();

    // A 2xx reply with "ok" true but no non-empty string token is reported as an incorrect code.
    if (! token.isString() || token.toString().isEmpty())
        return failure (reasonMessage ("invalid_code"));

    const auto returnedEmail = jsonScalarText (data.getProperty ("email", {}));

    AuthOutcome outcome;
    outcome.ok = true;
    outcome.token = token.toString();
    // The service's e-mail, when it is non-empty text, replaces the address that was sent.
    outcome.email = returnedEmail.isNotEmpty() ? returnedEmail : address;
    return outcome;
}
} // namespace hub
