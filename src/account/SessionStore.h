#pragma once

#include "core/HubConfig.h"
#include "service/ApiResult.h"

namespace hub
{
/** The signed-in account: what the session file holds. An empty token means there is no session. */
struct StoredSession
{
    juce::String email;        ///< trimmed and lower-cased
    juce::String token;        ///< the bearer token
    juce::int64 expiresAt = 0; ///< Unix seconds; 0 or less means unknown (never expires locally)

    /** True when the token is not empty and it has not expired at nowSeconds (Unix time). */
    bool isUsable (juce::int64 nowSeconds) const;
};

/** The current Unix time in seconds. */
juce::int64 unixNowSeconds();

/** The "exp" claim of a JSON Web Token's middle part, or 0 when the token has not three parts, the part is
    not base64url, or it is not a JSON object with "exp". Pure; any thread.
*/
juce::int64 tokenExpiry (const juce::String& token);

/** Stores a session for the current user: the JSON text is protected by the platform's per-user data
    protection and written through a temporary file renamed over the target, readable only by the user.
    Returns false for an empty token or when protection, writing or the replace failed (nothing is then
    changed on disk). Message thread.
*/
bool saveSession (const juce::String& email, const juce::String& token,
                  const juce::File& file = HubConfig::sessionFile());

/** Reads the stored session; empty when there is none, when it cannot be read, when it does not unprotect
    (another user's or a damaged file: deleted), or when its token is missing or expired (deleted).
    A file that unprotects but is not a JSON object is left in place. nowSeconds is the clock of the expiry
    rule. Message thread.
*/
StoredSession loadSession (const juce::File& file = HubConfig::sessionFile(),
                           juce::int64 nowSeconds = unixNowSeconds());

/** Deletes the session file; true when no file remains (also when there was none). Message thread. */
bool clearSession (const juce::File& file = HubConfig::sessionFile());

/** Stores the session after the service accepted a sign-in and logs the result. Sign-in continues even
    when storing failed (false); the user then signs in again at the next launch. Message thread.
*/
bool completeSignIn (const juce::String& email, const juce::String& token,
                     const juce::File& file = HubConfig::sessionFile());

/** Ends the stored session at sign-out: clearSession and its "[Session] token store ..." log line.
    Returns clearSession's result. Message thread. */
bool signOutSession (const juce::File& file = HubConfig::sessionFile());

//==============================================================================
/** The message shown on the sign-in screen after the service refused the stored session. */
inline constexpr const char* sessionRenewedMessage =
    "Your Ombrix connection was renewed. Sign in again to continue.";

/** True when an authenticated call's answer means the stored session is no longer accepted: status 401 or
    the reason "unauthorized". Pure. */
bool isSessionRefused (int status, const juce::String& reason);
bool isSessionRefused (const ApiResult& result);

/** The process-wide auth state version: incremented atomically on every sign-in and sign-out so that work
    started for an earlier account can tell it is stale. Starts at 0. */
struct AuthStateVersion final
{
    /** The current value. Any thread. */
    static juce::uint32 current();

    /** Increments the version, logs "[Session] auth state version <n> (<why>)" and returns n.
        why is "sign in" or "sign out". Any thread. */
    static juce::uint32 advance (const juce::String& why);
};
} // namespace hub
