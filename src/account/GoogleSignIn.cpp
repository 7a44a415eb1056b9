/*
 * Supports browser-based Google sign-in. It creates the PKCE verifier, state and S256 challenge,
 * builds the browser address carrying the challenge and state, and probes whether the start
 * endpoint is available. It then exchanges the code from the returning link, together with the
 * verifier, for a bearer token. makePkceValues has to run before googleBrowserAddress, and the
 * same verifier must be kept until googleFinish. googleFailureFor maps error words from the
 * returning link to sentences.
 */
#include "account/GoogleSignIn.h"

#include "core/HubConfig.h"
#include "core/JsonGuard.h"
#include "platform/Crypto.h"
#include "service/ServiceClient.h"

namespace hub
{
namespace
{
constexpr size_t secretBytes = 32;
constexpr int minPkceLength = 32;
constexpr int maxPkceLength = 128;

struct FailureWord
{
    const char* word;
    const char* message;
};

// The empty message for "denied" lets the caller end the flow without a sentence. Words not listed
// here get the unavailable sentence with knownWord false.
constexpr FailureWord failureTable[] = {
    {"denied", ""},
    {"invalid_request", GoogleText::timedOut},
    {"email_unverified", GoogleText::emailUnverified},
    {"exchange_failed", GoogleText::exchangeFailed},
    {"server_error", GoogleText::unavailable},
};

juce::String randomSecret()
{
    auto bytes = platform::randomBytes (secretBytes);

    // A failed or short draw yields an empty string, which makes isPkceText, and so
    // PkceValues::isValid, false.
    if (! bytes.has_value() || bytes->getSize() != secretBytes)
        return {};

    // 32 bytes give 44 Base64 characters including one "=" pad, so base64Url returns 43
    // characters, within the 32..128 range.
    const auto text = base64Url (bytes->getData(), bytes->getSize());
    // The raw bytes are overwritten once the text exists, so the secret is not left in the freed
    // block.
    bytes->fillWith (0);
    return text;
}

AuthOutcome failure (const juce::String& message, bool consentRequired = false)
{
    AuthOutcome outcome;
    outcome.message = message;
    outcome.consentRequired = consentRequired;
    return outcome;
}

juce::String nonEmptyString (const juce::var& value)
{
    return value.isString() ? value.toString() : juce::String();
}
} // namespace

juce::String base64Url (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size)
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .trimCharactersAtEnd ("=");
}

bool isPkceText (const juce::String& text)
{
    return text.length() >= minPkceLength && text.length() <= maxPkceLength &&
           text.containsOnly (pkceAlphabet);
}

juce::String pkceChallenge (const juce::String& verifier)
{
    const auto utf8 = verifier.toUTF8();
    // sizeInBytes counts the terminating zero, hence the minus one: only the characters themselves
    // are hashed.
    const auto digest = platform::sha256 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    // A 32-byte SHA-256 digest encodes to 43 base64url characters.
    return base64Url (digest.getData(), digest.getSize());
}

bool PkceValues::isValid() const
{
    return isPkceText (verifier) && isPkceText (state) && isPkceText (challenge);
}

PkceValues makePkceValues()
{
    PkceValues values;
    values.verifier = randomSecret();
    values.state = randomSecret();

    // The challenge is derived only from a drawn verifier, so an empty verifier leaves the
    // challenge empty as well.
    if (values.verifier.isNotEmpty())
        values.challenge = pkceChallenge (values.verifier);

    return values;
}

juce::String googleBrowserAddress (const juce::String& startUrl, const juce::String& challenge,
                                   const juce::String& state)
{
    // If startUrl already has a query, the pair is joined with "&", so "start?a=1" becomes
    // "start?a=1&challenge=…&state=…".
    return startUrl + (startUrl.containsChar ('?') ? "&" : "?") +
           "challenge=" + juce::URL::addEscapeChars (challenge, true) +
           "&state=" + juce::URL::addEscapeChars (state, true);
}

bool probeGoogle()
{
    juce::Logger::writeToLog ("[Auth] GET googleStart (probe, no parameters)");

    const auto reply = probeGet (HubConfig::googleStartUrl(), 0);

    if (! reply.responded)
    {
        juce::Logger::writeToLog ("[Auth] googleStart probe -> transport failure (button DRAWN: only 503 is "
                                  "a sentence about the server)");
        // No answer at all still keeps the Google button. Only a 503 hides it.
        return true;
    }

    juce::Logger::writeToLog ("[Auth] googleStart probe -> " + juce::String (reply.status));
    return reply.status != 503;
}

AuthOutcome googleFinish (const juce::String& code, const juce::String& verifier,
                          const juce::String& clientVersion, bool consentAccepted,
                          const juce::String& termsStamp, bool newsletter)
{
    const auto stamp = termsStamp.trim();

    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty ("code", code.trim());
    body->setProperty ("client", signInClientName);
    body->setProperty ("client_version", cutClientVersion (clientVersion));

    if (consentAccepted && stamp.isNotEmpty())
        body->setProperty ("accept_terms_version", stamp);

    // The consent fields follow the same rules as the e-mail verification body. The verifier is
    // added so the service can match the challenge it was given earlier.
    body->setProperty ("newsletter_opt_in", consentAccepted && newsletter);
    body->setProperty ("verifier", verifier);

    return readGoogleFinishReply (authPost ("/api/googleFinish", juce::var (body.release())));
}

AuthOutcome readGoogleFinishReply (const AuthReply& reply)
{
    if (! reply.responded)
        return failure (SignInText::networkError);

    if (reply.status < 200 || reply.status > 299)
    {
        const auto reason = jsonScalarText (reply.json.getProperty ("reason", {}));

        // Only consent_required gets its own sentence and the consent flag. Otherwise a 429 means
        // too many attempts, and every other status means not completed.
        if (reason == "consent_required")
            return failure (SignInText::consentRequired, true);

        return failure (reply.status == 429 ? SignInText::tooManyAttempts : GoogleText::notCompleted);
    }

    // Without "ok" true, data becomes void, so token and email stay empty and the result is
    // notCompleted.
    const auto data = reply.json.isObject() && static_cast<bool> (reply.json.getProperty ("ok", false))
                          ? reply.json.getProperty ("data", {})
                          : juce::var();
    // nonEmptyString turns non-string values, such as a numeric token, into empty text, which also
    // fails the check below.
    const auto token = data.isObject() ? nonEmptyString (data.getProperty ("token", {})) : juce::String();
    const auto email = data.isObject() ? nonEmptyString (data.getProperty ("email", {})) : juce::String();

    if (token.isEmpty() || email.isEmpty())
        return failure (GoogleText::notCompleted);

    AuthOutcome outcome;
    outcome.ok = true;
    outcome.email = email;
    outcome.token = token;
    return outcome;
}

GoogleFailure googleFailureFor (const juce::String& word)
{
    // Normalising first means that " DENIED " matches "denied".
    const auto key = word.trim().toLowerCase();

    for (const auto& entry : failureTable)
        if (key == entry.word)
            return {true, entry.message};

    return {false, GoogleText::unavailable};
}
} // namespace hub
