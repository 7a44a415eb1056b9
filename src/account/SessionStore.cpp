/*
 * Keeps the signed-in session in a protected file. saveSession builds a small JSON text from the
 * lower-cased address, the token and the expiry read from the token's middle part, has the
 * platform's data protection protect it, and replaces the file durably. loadSession reverses these
 * steps and deletes files that can never become usable. Each plain or protected buffer is
 * zero-filled once it has been used. completeSignIn and signOutSession add a log line to saving
 * and clearing, and a process-wide atomic counter lets earlier work see that the account changed.
 */
#include "account/SessionStore.h"
#include "core/Utf8Text.h"

#include "core/JsonGuard.h"
#include "platform/DurableFile.h"
#include "platform/Platform.h"

#include <atomic>
#include <limits>

namespace hub
{
namespace
{
// Pre-increment on the atomic returns the value this call produced, so two threads advancing at
// once get different numbers.
std::atomic<juce::uint32> authStateVersion{0};

// Overwrites a buffer that held the session text before it is released.
void wipe (juce::MemoryBlock& block)
{
    // Zero-filled first because reset only releases the memory and leaves its contents as they
    // were.
    block.fillWith (0);
    block.reset();
}

juce::MemoryBlock sessionText (const juce::String& email, const juce::String& token, juce::int64 expiresAt)
{
    const auto emailJson = juce::JSON::toString (email);
    const auto tokenJson = juce::JSON::toString (token);

    // Reserved up front so that the buffer holding the token is never reallocated and left unwiped.
    juce::MemoryBlock block;
    // The fixed keys and punctuation take 38 bytes and an int64 takes at most 20 digits, so 64
    // extra bytes always fit.
    block.ensureSize (emailJson.getNumBytesAsUTF8() + tokenJson.getNumBytesAsUTF8() + 64);

    {
        // The stream is scoped so the block is trimmed to the written size before it is returned.
        juce::MemoryOutputStream out (block, false);
        out << "{\"v\":1,\"email\":" << emailJson << ",\"token\":" << tokenJson
            << ",\"expiresAt\":" << juce::String (expiresAt) << "}";
    }

    return block;
}

// Can be null; every caller treats null as failure.
std::shared_ptr<platform::DataProtection> protection()
{
    return platform::services().dataProtection;
}
// An "exp" past the range of a 64-bit count of seconds is read as never (or long ago), never converted with
// overflow, which would make a valid session look expired.
juce::int64 expiryFromClaim (const juce::var& exp)
{
    // Integers from the parser are converted directly; only doubles need the range checks below.
    if (! exp.isDouble())
        return static_cast<juce::int64> (exp);

    const auto seconds = static_cast<double> (exp);

    if (seconds >= 9223372036854775807.0)
        return std::numeric_limits<juce::int64>::max();

    if (seconds <= -9223372036854775807.0)
        return std::numeric_limits<juce::int64>::min();

    return static_cast<juce::int64> (seconds);
}
} // namespace

bool StoredSession::isUsable (juce::int64 nowSeconds) const
{
    // Example: with expiresAt 1000, now 999 is usable and now 1000 is not; with expiresAt 0, any
    // time is usable.
    return token.isNotEmpty() && (expiresAt <= 0 || nowSeconds < expiresAt);
}

juce::int64 unixNowSeconds()
{
    return juce::Time::currentTimeMillis() / 1000;
}

juce::int64 tokenExpiry (const juce::String& token)
{
    // A dot at index 0 means an empty first part, which is rejected like a missing dot.
    const auto firstDot = token.indexOfChar ('.');

    if (firstDot <= 0)
        return 0;

    const auto secondDot = token.indexOfChar (firstDot + 1, '.');

    if (secondDot < 0)
        return 0;

    // Maps the base64url alphabet to standard base64 and pads to a multiple of 4, e.g. a
    // 10-character part gets two "=".
    auto payload =
        token.substring (firstDot + 1, secondDot).replaceCharacter ('-', '+').replaceCharacter ('_', '/');

    while (payload.length() % 4 != 0)
        payload << "=";

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, payload))
        return 0;

    const auto claims = parseJsonGuarded (textFromUtf8 (decoded.getData(), decoded.getDataSize()));

    if (auto* object = claims.getDynamicObject())
        return expiryFromClaim (object->getProperty ("exp"));

    return 0;
}

bool saveSession (const juce::String& email, const juce::String& token, const juce::File& file)
{
    if (token.isEmpty())
        return false;

    auto dataProtection = protection();

    if (dataProtection == nullptr)
        return false;

    // A token that is not three dot-separated parts gets expiry 0, which never expires locally.
    auto plain = sessionText (email.trim().toLowerCase(), token, tokenExpiry (token));
    auto blob = dataProtection->protect (plain);
    // Wiped before the protection result is checked, so the plain text is also gone when
    // protection failed.
    wipe (plain);

    if (! blob.has_value())
        return false;

    const auto folder = file.getParentDirectory();
    // Short-circuit: the folder is created only when missing, and nothing is written if that
    // fails.
    const auto written =
        (folder.isDirectory() || folder.createDirectory().wasOk()) &&
        platform::replaceFileDurably (file, blob->getData(), blob->getSize(), platform::FileAccess::secret);
    wipe (*blob);
    return written;
}

StoredSession loadSession (const juce::File& file, juce::int64 nowSeconds)
{
    if (! file.existsAsFile())
        return {};

    juce::MemoryBlock blob;

    // An empty file counts as no session and stays on disk.
    if (! file.loadFileAsData (blob) || blob.isEmpty())
        return {};

    auto dataProtection = protection();

    if (dataProtection == nullptr)
        return {};

    auto plain = dataProtection->unprotect (blob);

    if (! plain.has_value())
    {
        // A key that cannot be read now (a key file with the wrong mode, say) says nothing about the data:
        // the file is kept, and reads again once the key is back.
        if (! dataProtection->keyAvailable())
        {
            juce::Logger::writeToLog (
                "[Session] stored token kept unread: the protection key is unavailable");
            return {};
        }

        // Another user's file, one from another machine, or a damaged one: it can never be read here.
        file.deleteFile();
        return {};
    }

    const auto text = hub::textFromUtf8 (plain->getData(), plain->getSize());
    wipe (*plain);

    const auto json = parseJsonGuarded (text);
    auto* object = json.getDynamicObject();

    if (object == nullptr)
        return {};

    StoredSession session;
    session.email = object->getProperty ("email").toString();
    session.token = object->getProperty ("token").toString();
    // A missing "expiresAt" converts to 0, read as an unknown expiry.
    session.expiresAt = static_cast<juce::int64> (object->getProperty ("expiresAt"));

    if (! session.isUsable (nowSeconds))
    {
        file.deleteFile();
        return {};
    }

    return session;
}

bool clearSession (const juce::File& file)
{
    if (file.exists())
        file.deleteFile();

    // Checks again after deleting, so a delete that did not take effect reports false.
    return ! file.exists();
}

bool completeSignIn (const juce::String& email, const juce::String& token, const juce::File& file)
{
    const auto stored = saveSession (email, token, file);

    juce::Logger::writeToLog (stored ? "[Session] token stored at " + file.getFullPathName()
                                     : juce::String ("[Session] token could NOT be stored (DPAPI failed)"));
    return stored;
}

bool signOutSession (const juce::File& file)
{
    const auto cleared = clearSession (file);
    juce::Logger::writeToLog (juce::String ("[Session] token store ") +
                              (cleared ? "cleared" : "clear FAILED"));
    return cleared;
}

bool isSessionRefused (int status, const juce::String& reason)
{
    // Either condition is enough; status 200 with reason "unauthorized" also counts as refused.
    return status == 401 || reason == "unauthorized";
}

bool isSessionRefused (const ApiResult& result)
{
    return isSessionRefused (result.status, result.reason);
}

juce::uint32 AuthStateVersion::current()
{
    return authStateVersion.load();
}

juce::uint32 AuthStateVersion::advance (const juce::String& why)
{
    const auto version = ++authStateVersion;
    juce::Logger::writeToLog ("[Session] auth state version " + juce::String (version) + " (" + why + ")");
    return version;
}
} // namespace hub
