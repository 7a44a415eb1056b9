/*
 * Supplies the crypto helpers the development service builds on OpenSSL: base64url coding, SHA-256
 * of memory and files, HMAC-SHA256, random bytes and digit codes, a constant-time string compare,
 * HS256 tokens and Ed25519 installer signatures. A token is made by base64url-encoding a JSON
 * header and payload, MACing "header.payload" with the secret and appending the encoded MAC.
 * Verification recomputes that MAC and compares it in constant time before any part is decoded or
 * parsed. Installer signatures sign the raw digest bytes with a key built from a 32-byte seed and
 * append that key's public half.
 */
#include "DevCrypto.h"

#include "core/JsonGuard.h"
#include "core/Utf8Text.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace devservice
{
// URL-safe form without padding: '+' and '/' become '-' and '_' and trailing '=' are dropped, so 4
// bytes give 6 characters instead of 8.
juce::String base64UrlEncode (const void* data, size_t size)
{
    return juce::Base64::toBase64 (data, size)
        .replaceCharacter ('+', '-')
        .replaceCharacter ('/', '_')
        .trimCharactersAtEnd ("=");
}

bool base64UrlDecode (const juce::String& text, juce::MemoryBlock& out)
{
    // Characters outside the base64url alphabet are rejected before conversion, so text using
    // standard '+' or '/' fails here.
    if (! text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="))
        return false;

    // Padding is stripped and then rebuilt to a multiple of 4, so a 2-character part becomes 4
    // characters whatever padding it arrived with.
    auto standard = text.trimCharactersAtEnd ("=").replaceCharacter ('-', '+').replaceCharacter ('_', '/');

    while (standard.length() % 4 != 0)
        standard << "=";

    juce::MemoryOutputStream decoded;

    if (! juce::Base64::convertFromBase64 (decoded, standard))
        return false;

    out = decoded.getMemoryBlock();
    return true;
}

juce::MemoryBlock sha256 (const void* data, size_t size)
{
    // SHA-256 output is always 32 bytes, so the block is sized before hashing.
    juce::MemoryBlock digest (32);
    unsigned int length = 0;
    EVP_Digest (data, size, static_cast<unsigned char*> (digest.getData()), &length, EVP_sha256(), nullptr);
    return digest;
}

juce::String sha256Hex (const void* data, size_t size)
{
    const auto digest = sha256 (data, size);
    // A separator width of 0 turns the 32 digest bytes into 64 hex characters with no spaces.
    return juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0);
}

juce::String sha256HexOfFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    // A file that cannot be opened yields an empty string rather than a digest.
    if (! in.openedOk())
        return {};

    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_DigestInit_ex (context.get(), EVP_sha256(), nullptr);

    // The file is hashed in chunks of 1 << 16 = 65536 bytes, so large installers are never held in
    // memory whole.
    juce::HeapBlock<char> buffer (1 << 16);

    for (;;)
    {
        const auto got = in.read (buffer.get(), 1 << 16);

        if (got <= 0)
            break;

        EVP_DigestUpdate (context.get(), buffer.get(), (size_t) got);
    }

    unsigned char digest[32]{};
    unsigned int length = 0;
    EVP_DigestFinal_ex (context.get(), digest, &length);
    return juce::String::toHexString (digest, (int) length, 0);
}

juce::MemoryBlock hmacSha256 (const juce::String& key, const juce::String& message)
{
    juce::MemoryBlock mac (32);
    unsigned int length = 32;
    // Both key and message are MACed as their UTF-8 bytes.
    HMAC (EVP_sha256(), key.toRawUTF8(), (int) key.getNumBytesAsUTF8(),
          reinterpret_cast<const unsigned char*> (message.toRawUTF8()), message.getNumBytesAsUTF8(),
          static_cast<unsigned char*> (mac.getData()), &length);
    return mac;
}

juce::MemoryBlock secureRandomBytes (size_t count)
{
    juce::MemoryBlock bytes (count);

    if (RAND_bytes (static_cast<unsigned char*> (bytes.getData()), (int) count) != 1)
        jassertfalse; // OpenSSL's generator does not fail on Linux once seeded

    return bytes;
}

juce::String secureRandomDigits (int digits)
{
    // Four random bytes per digit, each read as a 32-bit value and reduced modulo 10; a 6-digit
    // code uses 24 bytes.
    const auto bytes = secureRandomBytes ((size_t) digits * 4);
    juce::String code;

    for (int i = 0; i < digits; ++i)
    {
        uint32_t value = 0;
        // memcpy reads the four bytes without assuming the block is aligned for a uint32_t.
        memcpy (&value, static_cast<const char*> (bytes.getData()) + i * 4, 4);
        code << juce::String ((int) (value % 10));
    }

    return code;
}

// Every byte of a is visited whatever the contents, and a length mismatch sets the difference up
// front; the index into b falls back to 0 once past its end.
bool constantTimeEquals (const juce::String& a, const juce::String& b)
{
    const auto* x = a.toRawUTF8();
    const auto* y = b.toRawUTF8();
    const auto lengthA = a.getNumBytesAsUTF8();
    const auto lengthB = b.getNumBytesAsUTF8();
    unsigned char difference = lengthA == lengthB ? 0 : 1;

    for (size_t i = 0; i < lengthA; ++i)
        difference |= (unsigned char) (x[i] ^ y[i < lengthB ? i : 0]);

    return difference == 0;
}

static juce::String encodeJsonPart (const juce::var& object)
{
    // Output is on one line, so the encoded part holds no line breaks.
    const auto text = juce::JSON::toString (object, true);
    return base64UrlEncode (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String signHs256Token (const juce::String& secret, const juce::String& email, juce::int64 issuedAt,
                             juce::int64 expiresAt)
{
    // A DynamicObject is reference counted once wrapped in a var, so the vars built below take
    // ownership of these objects.
    auto* header = new juce::DynamicObject();
    header->setProperty ("alg", "HS256");
    header->setProperty ("typ", "JWT");

    auto* payload = new juce::DynamicObject();
    payload->setProperty ("sub", email);
    payload->setProperty ("email", email);
    payload->setProperty ("iat", issuedAt);
    payload->setProperty ("exp", expiresAt);

    const auto signingInput =
        encodeJsonPart (juce::var (header)) + "." + encodeJsonPart (juce::var (payload));
    const auto mac = hmacSha256 (secret, signingInput);
    return signingInput + "." + base64UrlEncode (mac.getData(), mac.getSize());
}

juce::String verifyHs256Token (const juce::String& secret, const juce::String& token, juce::int64 now)
{
    // A token must split into exactly three non-empty parts; "a.b" and "a..c" are both refused.
    const auto parts = juce::StringArray::fromTokens (token, ".", "");

    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return {};

    const auto mac = hmacSha256 (secret, parts[0] + "." + parts[1]);

    if (! constantTimeEquals (parts[2], base64UrlEncode (mac.getData(), mac.getSize())))
        return {};

    juce::MemoryBlock headerBytes, payloadBytes;

    if (! base64UrlDecode (parts[0], headerBytes) || ! base64UrlDecode (parts[1], payloadBytes))
        return {};

    const auto header =
        hub::parseJsonGuarded (hub::textFromUtf8 (headerBytes.getData(), headerBytes.getSize()));
    const auto payload =
        hub::parseJsonGuarded (hub::textFromUtf8 (payloadBytes.getData(), payloadBytes.getSize()));

    // A good MAC over a header naming another algorithm is still refused: only HS256 is ever issued.
    if (header.getProperty ("alg", {}).toString() != "HS256" || ! payload.isObject())
        return {};

    // A missing exp reads as 0, so such a token fails the expiry check below for any positive now.
    const auto expiresAt = (juce::int64) payload.getProperty ("exp", 0);

    // Expiry is exclusive: a token whose exp equals now is already refused.
    if (expiresAt <= now)
        return {};

    return payload.getProperty ("email", {}).toString();
}
} // namespace devservice

namespace devservice
{
// Parses a fixed 64-digit hex string into the 32-byte seed the signing functions below expect.
juce::MemoryBlock hubUpdateTestKeySeed()
{
    juce::MemoryBlock seed;
    seed.loadFromHexString ("0f0b25c9343a64470eadabaf3f2b1f4f25690f2b90be014bc59ac4b8a8b801ab");
    return seed;
}

namespace
{
// A seed of any size other than 32 bytes gives a null key, which both callers turn into an empty
// result.
std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> ed25519Key (const juce::MemoryBlock& seed)
{
    return {seed.getSize() == 32
                ? EVP_PKEY_new_raw_private_key (EVP_PKEY_ED25519, nullptr,
                                                static_cast<const unsigned char*> (seed.getData()), 32)
                : nullptr,
            &EVP_PKEY_free};
}
} // namespace

juce::MemoryBlock ed25519PublicKey (const juce::MemoryBlock& seed)
{
    const auto key = ed25519Key (seed);
    unsigned char out[32];
    size_t length = sizeof (out);

    if (key == nullptr || EVP_PKEY_get_raw_public_key (key.get(), out, &length) != 1)
        return {};

    return juce::MemoryBlock (out, length);
}

juce::MemoryBlock ed25519Sign (const juce::MemoryBlock& seed, const void* message, size_t size)
{
    const auto key = ed25519Key (seed);
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char out[64];
    size_t length = sizeof (out);

    // Ed25519 takes no separate digest, hence the null digest type, and signs the whole message in
    // one EVP_DigestSign call; any failure gives an empty block.
    if (key == nullptr || context == nullptr ||
        EVP_DigestSignInit (context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign (context.get(), out, &length, static_cast<const unsigned char*> (message), size) != 1)
        return {};

    return juce::MemoryBlock (out, length);
}

// The hex digest is turned back into raw bytes and those are signed; on success the result is the
// 64-byte signature followed by the 32-byte public key, base64 encoded as 96 bytes.
juce::String hubInstallerSignature (const juce::MemoryBlock& seed, const juce::String& digestHex)
{
    juce::MemoryBlock digest;
    digest.loadFromHexString (digestHex);
    auto file = ed25519Sign (seed, digest.getData(), digest.getSize());
    file.append (ed25519PublicKey (seed).getData(), 32);
    return juce::Base64::toBase64 (file.getData(), file.getSize());
}
} // namespace devservice
