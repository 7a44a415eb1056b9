#pragma once

#include "service/ApiResult.h"

namespace hub
{
/** The result of one sign-in step, built on a worker and applied on the message thread. */
struct AuthOutcome
{
    bool ok = false;
    juce::String message;         ///< the sentence shown when ok is false; empty otherwise
    juce::String email;           ///< on success: the address to continue with
    juce::String token;           ///< on a successful verification or exchange: the bearer token
    bool consentRequired = false; ///< refused because the current terms were not accepted
};

/** The sentences the sign-in flows show. */
namespace SignInText
{
inline constexpr const char* invalidEmail = "Enter a valid email address.";
inline constexpr const char* invalidCode = "Enter the 6-digit login code.";
inline constexpr const char* networkError = "Network error. Check your connection and try again.";
inline constexpr const char* consentRequired = "Accept the updated terms and privacy policy.";
inline constexpr const char* incorrectCode = "The login code is incorrect. Check the code and try again.";
inline constexpr const char* expiredCode =
    "The login code has expired or is locked. Send a new code and try again.";
inline constexpr const char* tooManyAttempts =
    "Too many attempts. Wait a few minutes, then request a new code.";
inline constexpr const char* notVerified =
    "The login code could not be verified. Request a new code and try again.";
} // namespace SignInText

/** The client name sign-in requests carry. */
inline constexpr const char* signInClientName = "hub-windows";

/** True when the trimmed address has its first at-sign after position 0, a "." somewhere after the at-sign
    but not directly after it, and no space or tab. Pure. */
bool isValidEmail (const juce::String& email);

/** The sentence for a refusal's reason word (unknown and empty words get the "could not be verified" one). */
juce::String reasonMessage (const juce::String& reason);

/** The sentence for a non-2xx answer: a known reason word wins, then the status (429, 410, 401/403,
    400/422), then reasonMessage. Pure. */
juce::String statusMessage (int status, const juce::var& json);

/** The application version trimmed and cut to its first three dot-separated parts ("0.13.9.14" -> "0.13.9").
 */
juce::String cutClientVersion (const juce::String& version);

/** The version this build sends as client_version before cutting. */
juce::String applicationVersion();

/** Asks the service to mail a login code. An invalid address gives "Enter a valid email address." without
    a request. Blocks: worker thread.
*/
AuthOutcome sendLoginCode (const juce::String& email);

/** Exchanges a login code for a bearer token. A code that is not exactly 6 digits gives
    "Enter the 6-digit login code." without a request. accept_terms_version is sent only when consent was
    accepted and termsStamp is not empty. Blocks: worker thread.
*/
AuthOutcome verifyLoginCode (const juce::String& email, const juce::String& code,
                             const juce::String& clientVersion, bool consentAccepted,
                             const juce::String& termsStamp, bool newsletter);

/** The outcome of a sendHubLoginCode answer for the address that was sent. Pure. */
AuthOutcome readSendReply (const AuthReply& reply, const juce::String& address);

/** The outcome of a verifyHubLoginCode answer; address is the e-mail that was sent. Pure. */
AuthOutcome readVerifyReply (const AuthReply& reply, const juce::String& address);
} // namespace hub
