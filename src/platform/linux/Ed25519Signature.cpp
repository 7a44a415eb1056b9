/*
 * Checks an installer's detached Ed25519 signature: it fetches and parses the signature, decodes
 * the pinned base64 keys, and verifies with OpenSSL over the raw SHA-256 digest bytes, not over
 * the file. Verdict kind 0 means verified. Kind 4 means the signature is missing, malformed or
 * fails. Kind 5 means a valid signature by a key that is not pinned.
 */
#include "platform/CodeSignature.h"
#include "platform/DetachedSignature.h"

#include <openssl/evp.h>

#include <memory>

namespace hub::platform
{
namespace
{
constexpr size_t signatureBytes = 64;
constexpr size_t publicKeyBytes = 32;

std::optional<juce::MemoryBlock> fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;

    // When base64 decoding fails this gives nothing, so that key is skipped rather than compared.
    if (! juce::Base64::convertFromBase64 (out, text.trim()))
        return std::nullopt;

    return out.getMemoryBlock();
}

juce::String toBase64 (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock fromHex (const juce::String& hex)
{
    juce::MemoryBlock bytes;
    // The digest's hex text becomes raw bytes: 64 hex digits give the 32 bytes that were signed.
    bytes.loadFromHexString (hex);
    return bytes;
}

SignatureVerdict refusal (int kind, const juce::String& detail)
{
    return {kind, detail};
}
} // namespace

bool verifyEd25519 (const juce::MemoryBlock& publicKey, const juce::MemoryBlock& signature,
                    const void* message, size_t messageSize)
{
    // Ed25519 public keys are 32 bytes and signatures 64; any other size is refused before OpenSSL
    // sees it.
    if (publicKey.getSize() != publicKeyBytes || signature.getSize() != signatureBytes)
        return false;

    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> key (
        EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr,
                                     static_cast<const unsigned char*> (publicKey.getData()),
                                     publicKey.getSize()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), &EVP_MD_CTX_free);

    // Ed25519 signs the message whole, so no digest type is given and EVP_DigestVerify runs once
    // over all the bytes.
    if (key == nullptr || context == nullptr ||
        EVP_DigestVerifyInit (context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;

    return EVP_DigestVerify (context.get(), static_cast<const unsigned char*> (signature.getData()),
                             signature.getSize(), static_cast<const unsigned char*> (message),
                             messageSize) == 1;
}

// Programs here carry no signature of their own, so the maker publishes one beside the installer: a
// detached Ed25519 signature over the digest the digest gate has just computed from the same bytes.
SignatureVerdict checkInstallerSignature (const InstallerSignatureSubject& subject)
{
    const auto fetched = subject.fetchDetachedSignature ? subject.fetchDetachedSignature() : SignatureFetch{};

    if (! fetched.found)
        return refusal (4,
                        "no signature: " + (fetched.problem.isNotEmpty() ? fetched.problem
                                                                         : juce::String ("none published")));

    const auto parsed = parseDetachedSignature (fetched.data);

    if (! parsed)
        return refusal (4, "malformed signature (" + juce::String ((juce::int64) fetched.data.getSize()) +
                               " bytes; expected 64, or 96 with the signer's key, raw or base64)");

    const auto digest = fromHex (subject.sha256Hex);
    juce::Array<juce::MemoryBlock> pinned;

    for (const auto& key : subject.trustedKeys)
        if (auto bytes = fromBase64 (key); bytes && bytes->getSize() == publicKeyBytes)
            pinned.add (*bytes);

    // A signature that names an unpinned key is still checked against that key. This only tells a
    // valid signature by a stranger (kind 5) apart from a damaged one (kind 4).
    if (! parsed->publicKey.isEmpty() && ! pinned.contains (parsed->publicKey))
    {
        if (verifyEd25519 (parsed->publicKey, parsed->signature, digest.getData(), digest.getSize()))
            return refusal (5, "signed by key \"" + toBase64 (parsed->publicKey) +
                                   "\", expected one of the pinned update keys");

        return refusal (4, "bad signature (the file was changed after signing, or the signature is not "
                           "for this file)");
    }

    // With no key in the signature every pinned key is tried; with one, only the pinned key equal
    // to it is tried.
    for (const auto& key : pinned)
        if ((parsed->publicKey.isEmpty() || key == parsed->publicKey) &&
            verifyEd25519 (key, parsed->signature, digest.getData(), digest.getSize()))
            return {0, "Ed25519 signature over sha256 verified, signer key \"" + toBase64 (key) + "\""};

    return refusal (4, "bad signature (the file was changed after signing, or the signature is not for "
                       "this file)");
}
} // namespace hub::platform
