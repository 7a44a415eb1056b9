#pragma once

#include "account/EmailSignIn.h"

namespace hub
{
/** The sentences of the Google flow. */
namespace GoogleText
{
inline constexpr const char* notStarted = "Sign in could not be started. Try again.";
inline constexpr const char* notCompleted = "Sign in could not be completed. Try again.";
inline constexpr const char* timedOut = "Google sign in timed out. Try again.";
inline constexpr const char* emailUnverified = "Google has not verified this email address. Verify it in "
                                               "your Google account, or sign in with an email code.";
inline constexpr const char* exchangeFailed = "Google sign in did not complete. Try again.";
inline constexpr const char* unavailable =
    "Sign in is unavailable right now. You can sign in with an email code.";
} // namespace GoogleText

/** The characters a verifier, state or challenge may hold. */
inline constexpr const char* pkceAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

/** Standard Base64 with "+" -> "-", "/" -> "_" and the trailing "=" removed. Pure. */
juce::String base64Url (const void* data, size_t size);

/** True when the text is 32 to 128 characters long and uses only pkceAlphabet. Pure. */
bool isPkceText (const juce::String& text);

/** The S256 challenge of a verifier: base64url of the SHA-256 digest of its characters (UTF-8). */
juce::String pkceChallenge (const juce::String& verifier);

/** The two secrets of one Google flow and the challenge sent to the browser. */
struct PkceValues
{
    juce::String verifier;
    juce::String state;
    juce::String challenge;

    /** True when all three pass isPkceText. */
    bool isValid() const;
};

/** Draws 32 random bytes each for the verifier and the state from the platform's secure generator; a
    failed draw leaves that value empty (and isValid false). Any thread.
*/
PkceValues makePkceValues();

/** The browser address: startUrl + ("&" when it already has "?", else "?") + "challenge=" + challenge +
    "&state=" + state, both values escaped. Pure. */
juce::String googleBrowserAddress (const juce::String& startUrl, const juce::String& challenge,
                                   const juce::String& state);

/** Asks googleStartUrl() (no parameters, no redirects) whether Google sign-in is configured. Returns false
    only for a 503 answer: any other status or no answer at all keeps the button drawn. Blocks: worker thread.
*/
bool probeGoogle();

/** Exchanges the code from the returning link, with the pending verifier, for a bearer token
    (POST /api/googleFinish). Success needs 2xx, "ok" true and a non-empty token and e-mail. Blocks: worker.
*/
AuthOutcome googleFinish (const juce::String& code, const juce::String& verifier,
                          const juce::String& clientVersion, bool consentAccepted,
                          const juce::String& termsStamp, bool newsletter);

/** The outcome of a googleFinish answer. Pure. */
AuthOutcome readGoogleFinishReply (const AuthReply& reply);

/** How the flow ends for an error word from the returning link. */
struct GoogleFailure
{
    bool knownWord = false; ///< one of the five words the service sends
    juce::String message;   ///< the sentence shown; empty for "denied" (the user cancelled)
};

/** Looks the trimmed, lower-cased word up; unknown words are treated as "server_error". Pure. */
GoogleFailure googleFailureFor (const juce::String& word);
} // namespace hub
