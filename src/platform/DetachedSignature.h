#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hub::platform
{
/** What the maker signs where programs carry no signature of their own: the 32 raw bytes of the
    installer's SHA-256 digest (not its hex text), signed with Ed25519 (pure, RFC 8032). The signature file
    holds the 64 signature bytes, optionally followed by the signer's 32-byte public key, either raw or as
    base64 text; a release tool makes one with
        openssl dgst -sha256 -binary Setup.exe > digest.bin
        openssl pkeyutl -sign -rawin -inkey release-key.pem -in digest.bin -out Setup.exe.sig
    (append the public key to name the signer). */
struct DetachedSignature
{
    juce::MemoryBlock signature; ///< 64 bytes
    juce::MemoryBlock publicKey; ///< 32 bytes, or empty when the file does not name its signer
};

/** Reads a signature file; nothing when it is neither 64 nor 96 bytes, raw or in base64. Pure. */
std::optional<DetachedSignature> parseDetachedSignature (const juce::MemoryBlock& file);

/** True when the Ed25519 signature over message verifies under the 32-byte public key. Any thread.
    Built only where detached signatures are checked (the Linux build, on OpenSSL). */
bool verifyEd25519 (const juce::MemoryBlock& publicKey, const juce::MemoryBlock& signature,
                    const void* message, size_t messageSize);
} // namespace hub::platform
