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
