/*
 * Registers the sign-in HTTP routes: a mailed six-digit login code, the legal version list and its
 * two pages, and a Google-style code flow checked with a SHA-256 challenge and verifier. The
 * handlers share the maps sendTimes, codes, lastCodes, googleGrants and googleCodesByState, and
 * read options under the single lock. A code must be requested through /api/sendHubLoginCode
 * before /api/verifyHubLoginCode can accept it. Likewise /api/googleStart must issue a grant
 * before /api/googleFinish can spend it. Both finishing routes end by signing an HS256 token with
 * options.tokenSecret for the address they settled on.
 */
#include "DevCrypto.h"
#include "DevServiceImpl.h"

#include "core/JsonGuard.h"
#include "core/Utf8Text.h"

namespace devservice
{
namespace
{
// Decodes the raw body bytes as UTF-8 text and hands that text to the guarded JSON parser;
// handlers read fields from the result through textField.
juce::var bodyOf (const httplib::Request& request)
{
    return hub::parseJsonGuarded (hub::textFromUtf8 (request.body.data(), request.body.size()));
}

// Returns the named property trimmed, or an empty string when it is missing or not a string, so a
// code sent as the number 123456 reads as empty.
juce::String textField (const juce::var& body, const char* name)
{
    const auto value = body.getProperty (name, {});
    return value.isString() ? value.toString().trim() : juce::String();
}

/** The same address rule the hub applies, so the two never disagree about what is an address. */
bool isAddress (const juce::String& email)
{
    const auto at = email.indexOfChar ('@');
    const auto dot = email.indexOfChar (at + 1, '.');
    return at > 0 && dot > at + 1 && ! email.containsAnyOf (" \t");
}

// Both length bounds are inclusive, and only the URL-safe base64 alphabet without '=' padding is
// accepted.
bool isBase64UrlOfLength (const juce::String& text, int minLength, int maxLength)
{
    return text.length() >= minLength && text.length() <= maxLength &&
           text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
}

// '&' is replaced first so the '&' inside the entities added by the later replacements is not
// escaped a second time.
juce::String htmlEscape (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

// Filled per request: %TITLE% gets the page title and %STAMP% gets options.legalStamp.
const char* const legalPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%TITLE%</title></head>"
    "<body><h1>%TITLE%</h1><p>Version %STAMP%. This is the local stand-in's text.</p>"
    "</body></html>";
} // namespace

void DevService::Impl::registerSignInRoutes()
{
    postRoutes["/api/sendHubLoginCode"] = [this] (const httplib::Request& request)
    {
        // Lower-casing lets the same address in any letter case share one rate-limit list and one
        // code.
        const auto email = textField (bodyOf (request), "email").toLowerCase();

        if (! isAddress (email))
            return refusal (400, "invalid_email");

        juce::String code;
        {
            std::lock_guard<std::mutex> guard (lock);
            auto& times = sendTimes[email];
            // Sliding window: times at or before now minus the window are dropped. With a 600
            // second window and a limit of 3, sends at 0, 100 and 200 refuse one at 300, but at
            // 601 the entry at 0 falls out and the send goes through.
            const auto windowStart = now() - options.codeSendWindowSeconds;
            times.erase (std::remove_if (times.begin(), times.end(),
                                         [windowStart] (auto t) { return t <= windowStart; }),
                         times.end());

            if ((int) times.size() >= options.maxCodeSendsPerWindow)
                return refusal (429, "too_many_requests");

            times.push_back (now());
            code = secureRandomDigits (6);
            // A new code replaces any earlier one for the address and starts with zero wrong
            // tries; lastCodes keeps the latest code in a map that verification never erases.
            codes[email] = SentCode{code, now(), 0};
            lastCodes[email] = code;
        }

        // Called after the lock's scope has closed, so a slow callback does not hold up other
        // requests.
        if (options.onLoginCodeMailed)
            options.onLoginCodeMailed (email, code);

        return okReply (object ({{"email", email}, {"expires_in", options.codeLifetimeSeconds}}));
    };

    postRoutes["/api/verifyHubLoginCode"] = [this] (const httplib::Request& request)
    {
        const auto body = bodyOf (request);
        const auto email = textField (body, "email").toLowerCase();
        const auto code = textField (body, "code");
        const auto stamp = textField (body, "accept_terms_version");

        std::lock_guard<std::mutex> guard (lock);
        // Checks run in a fixed order (unknown, locked, expired, wrong), so an expired code costs
        // no wrong try and a locked code is refused even when the value is right.
        auto sent = codes.find (email);

        if (sent == codes.end())
            return refusal (400, "invalid_code");

        // With a limit of 5, the fifth wrong try locks the code and later attempts get 429 until a
        // new code is sent.
        if (sent->second.wrongTries >= options.maxWrongCodeTries)
            return refusal (429, "code_locked");

        if (now() > sent->second.issuedAt + options.codeLifetimeSeconds)
            return refusal (410, "code_expired");

        if (! constantTimeEquals (code, sent->second.code))
        {
            ++sent->second.wrongTries;
            return refusal (400, "invalid_code");
        }

        // The code stays valid: after accepting the terms the user may send it again.
        if (options.consentEnforced && stamp != options.legalStamp)
            return refusal (403, "consent_required");

        // Erasing before signing means each code yields at most one token.
        codes.erase (sent);
        const auto token =
            signHs256Token (options.tokenSecret, email, now(), now() + options.tokenLifetimeSeconds);
        return okReply (object ({{"token", token}, {"email", email}}));
    };

    getRoutes["/api/legalVersions"] = [this] (const httplib::Request&)
    {
        std::lock_guard<std::mutex> guard (lock);
        // The links are built from the loopback address and the port the server is actually bound
        // to.
        const auto base = "http://127.0.0.1:" + juce::String (boundPort.load());
        return okReply (
            object ({{"terms_privacy_version", options.legalStamp},
                     {"terms", object ({{"url", base + "/legal/terms"}, {"version", options.legalStamp}})},
                     {"privacy",
                      object ({{"url", base + "/legal/privacy-policy"}, {"version", options.legalStamp}})}}));
    };

    for (const auto& [path, title] : {std::pair<const char*, const char*>{"/legal/terms", "Terms of Service"},
                                      {"/legal/privacy-policy", "Privacy Policy"}})
    {
        // The title is copied into a juce::String at registration, so each page route holds its
        // own title.
        getRoutes[path] = [this, title = juce::String (title)] (const httplib::Request&)
        {
            std::lock_guard<std::mutex> guard (lock);
            return htmlReply (
                200,
                juce::String (legalPage).replace ("%TITLE%", title).replace ("%STAMP%", options.legalStamp));
        };
    }

    getRoutes["/api/googleStart"] = [this] (const httplib::Request& request)
    {
        if (! googleAvailable)
            return refusal (503, "google_not_configured");

        const juce::String challenge (request.get_param_value ("challenge"));
        const juce::String state (request.get_param_value ("state"));

        // A request with neither parameter is a probe and gets a JSON answer, not a page.
        if (challenge.isEmpty() && state.isEmpty())
            return okReply (object ({{"available", true}}));

        // 43 characters is exactly a SHA-256 digest in unpadded base64url, and the state must be
        // non-empty and at most 256 characters.
        if (! isBase64UrlOfLength (challenge, 43, 128) || state.isEmpty() || state.length() > 256)
            return htmlReply (400, "<!DOCTYPE html><html><body><h1>Sign in could not start</h1>"
                                   "<p>The request was incomplete.</p></body></html>");

        // 24 random bytes encode to 32 base64url characters, which become the grant's code and its
        // key in googleGrants.
        const auto raw = secureRandomBytes (24);
        GoogleGrant grant{base64UrlEncode (raw.getData(), raw.getSize()), challenge, state, {}, now()};

        {
            std::lock_guard<std::mutex> guard (lock);
            const juce::String hint (request.get_param_value ("login_hint"));
            // A login_hint that passes isAddress after trimming becomes the grant's address;
            // otherwise options.googleEmail is used.
            grant.email = isAddress (hint.trim()) ? hint.trim().toLowerCase() : options.googleEmail;
            googleGrants[grant.code] = grant;
            googleCodesByState[state] = grant.code;
        }

        // The state is percent-escaped for the link, and each whole link is HTML-escaped again
        // when placed in its href.
        const auto escapedState = juce::URL::addEscapeChars (state, true);
        const auto allow = "ombrixhub://auth?code=" + grant.code + "&state=" + escapedState;
        const auto deny = "ombrixhub://auth?error=denied&state=" + escapedState;
        return htmlReply (
            200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in with Google</title>"
                 "</head><body><h1>Sign in with Google</h1><p>Continue as " +
                     htmlEscape (grant.email) + "</p><p><a id=\"continue\" href=\"" + htmlEscape (allow) +
                     "\">Continue to Ombrix Hub</a></p><p><a id=\"cancel\" href=\"" + htmlEscape (deny) +
                     "\">Cancel</a></p></body></html>");
    };

    postRoutes["/api/googleFinish"] = [this] (const httplib::Request& request)
    {
        const auto body = bodyOf (request);
        const auto code = textField (body, "code");
        const auto verifier = textField (body, "verifier");
        const auto stamp = textField (body, "accept_terms_version");

        std::lock_guard<std::mutex> guard (lock);
        const auto found = googleGrants.find (code);

        if (code.isEmpty() || found == googleGrants.end())
            return refusal (400, "invalid_code");

        // Single use: any attempt with the code spends it, so a stolen code with a guessed verifier is dead.
        const auto grant = found->second;
        // The grant was copied above because erasing it invalidates found; the state's entry is
        // removed too, so neither map keeps the spent code.
        googleGrants.erase (found);
        googleCodesByState.erase (grant.state);

        // An expired grant answers 400 here, not the 410 that the email flow uses.
        if (now() > grant.issuedAt + options.codeLifetimeSeconds)
            return refusal (400, "code_expired");

        // The verifier's UTF-8 bytes are hashed, and the base64url form of the digest must equal
        // the challenge stored at start.
        const auto digest = sha256 (verifier.toRawUTF8(), verifier.getNumBytesAsUTF8());

        if (verifier.isEmpty() ||
            ! constantTimeEquals (base64UrlEncode (digest.getData(), digest.getSize()), grant.challenge))
            return refusal (400, "invalid_verifier");

        // The grant is already spent at this point, so a consent refusal here means starting again
        // at /api/googleStart.
        if (options.consentEnforced && stamp != options.legalStamp)
            return refusal (403, "consent_required");

        const auto token =
            signHs256Token (options.tokenSecret, grant.email, now(), now() + options.tokenLifetimeSeconds);
        return okReply (object ({{"token", token}, {"email", grant.email}}));
    };
}
} // namespace devservice
