#pragma once

#include <juce_core/juce_core.h>

namespace devservice
{
/** Base64 of the bytes with "+" as "-", "/" as "_" and no trailing "=". */
juce::String base64UrlEncode (const void* data, size_t size);

/** Decodes base64url text (padding optional); false when the text is not base64url. */
bool base64UrlDecode (const juce::String& text, juce::MemoryBlock& out);

/** The SHA-256 digest of the bytes. */
juce::MemoryBlock sha256 (const void* data, size_t size);

/** The SHA-256 digest of the bytes as lower-case hexadecimal. */
juce::String sha256Hex (const void* data, size_t size);

/** The SHA-256 digest of a file's contents as lower-case hexadecimal; empty when it cannot be read. */
juce::String sha256HexOfFile (const juce::File& file);

/** HMAC-SHA-256 of the message under the key. */
juce::MemoryBlock hmacSha256 (const juce::String& key, const juce::String& message);

/** `count` bytes from the system's cryptographically secure generator. */
juce::MemoryBlock secureRandomBytes (size_t count);

/** A code of `digits` decimal digits drawn from the secure generator. */
juce::String secureRandomDigits (int digits);

/** Compares two texts in time that does not depend on where they differ. */
bool constantTimeEquals (const juce::String& a, const juce::String& b);

/** Signs an HS256 three-part token whose payload carries `sub`, `email`, `iat` and `exp`. */
juce::String signHs256Token (const juce::String& secret, const juce::String& email, juce::int64 issuedAt,
                             juce::int64 expiresAt);

/** The e-mail of an HS256 token with a good signature whose `exp` lies after `now`; empty otherwise. */
juce::String verifyHs256Token (const juce::String& secret, const juce::String& token, juce::int64 now);
} // namespace devservice

namespace devservice
{
/** The 32-byte seed of the test key that signs the hub installers this service publishes. Only the tests'
    and the demo's builds of the hub trust its public key; no release build does. */
juce::MemoryBlock hubUpdateTestKeySeed();

/** The Ed25519 public key of a 32-byte seed; empty when the seed is not 32 bytes. */
juce::MemoryBlock ed25519PublicKey (const juce::MemoryBlock& seed);

/** The 64-byte Ed25519 signature of the message under a 32-byte seed; empty on failure. */
juce::MemoryBlock ed25519Sign (const juce::MemoryBlock& seed, const void* message, size_t size);

/** A hub installer's detached signature file as published: base64 of the signature over the file's raw
    32-byte SHA-256 digest (given as hex), followed by the signer's public key. */
juce::String hubInstallerSignature (const juce::MemoryBlock& seed, const juce::String& digestHex);
} // namespace devservice
