#include "update/UpdateGates.h"

#include "core/HubHelpers.h"
#include "downloads/HttpDownloadStream.h"
#include "platform/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace hub
{
namespace
{
constexpr size_t signatureBytes = 64;
constexpr size_t publicKeyBytes = 32;
constexpr juce::int64 signatureFileLimit = 4096;
constexpr size_t hashPieceBytes = 1 << 20;

std::optional<juce::MemoryBlock> fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;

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
    bytes.loadFromHexString (hex);
    return bytes;
}

GateResult refusal (GateResult::Gate gate, int kind, const juce::String& detail)
{
    return {gate, true, kind, detail};
}

GateResult digestGate (platform::PinnedFile& pinned, const juce::File& file, const juce::String& expected,
                       juce::String& actual, std::optional<platform::FileIdentity>& identity)
{
    constexpr auto gate = GateResult::Gate::digest;

    if (expected.isEmpty())
        return refusal (gate, 1,
                        "the server published no sha256 for this file, so there is nothing to check it "
                        "against");

    if (! pinned.isOpen())
        return file.existsAsFile()
                   ? refusal (gate, 2, "the downloaded file could not be hashed")
                   : refusal (gate, 2, "the downloaded file is not on disk: " + file.getFullPathName());

    const auto before = pinned.identity();
    platform::Sha256 hash;
    std::vector<char> piece (hashPieceBytes);

    for (;;)
    {
        const auto got = pinned.read (piece.data(), piece.size());

        if (got < 0)
            return refusal (gate, 2, "the downloaded file could not be hashed");

        if (got == 0)
            break;

        hash.update (piece.data(), (size_t) got);
    }

    actual = hash.finishHex();
    identity = pinned.identity();

    // Bytes written into the file while it was read would make the digest describe no version of it.
    if (! before || ! identity || *before != *identity)
        return refusal (gate, 2, "the downloaded file changed while it was being checked");

    if (actual.isEmpty())
        return refusal (gate, 2, "the downloaded file could not be hashed");

    if (actual != expected)
        return refusal (gate, 3, "expected sha256 " + expected + ", got " + actual);

    return {gate, false, 0, "sha256 " + actual};
}

GateResult signatureGate (const juce::String& digestHex,
                          const std::function<SignatureFetch()>& fetchSignature,
                          const juce::StringArray& trustedKeys)
{
    constexpr auto gate = GateResult::Gate::signature;
    const auto fetched = fetchSignature ? fetchSignature() : SignatureFetch{};

    if (! fetched.found)
        return refusal (gate, 4,
                        "no signature: " + (fetched.problem.isNotEmpty() ? fetched.problem
                                                                         : juce::String ("none published")));

    const auto parsed = parseDetachedSignature (fetched.data);

    if (! parsed)
        return refusal (gate, 4,
                        "malformed signature (" + juce::String ((juce::int64) fetched.data.getSize()) +
                            " bytes; expected 64, or 96 with the signer's key, raw or base64)");

    const auto digest = fromHex (digestHex);
    juce::Array<juce::MemoryBlock> pinned;

    for (const auto& key : trustedKeys)
        if (auto bytes = fromBase64 (key); bytes && bytes->getSize() == publicKeyBytes)
            pinned.add (*bytes);

    if (! parsed->publicKey.isEmpty() && ! pinned.contains (parsed->publicKey))
    {
        if (verifyEd25519 (parsed->publicKey, parsed->signature, digest.getData(), digest.getSize()))
            return refusal (gate, 5,
                            "signed by key \"" + toBase64 (parsed->publicKey) +
                                "\", expected one of the pinned update keys");

        return refusal (gate, 4,
                        "bad signature (the file was changed after signing, or the signature is not "
                        "for this file)");
    }

    for (const auto& key : pinned)
        if ((parsed->publicKey.isEmpty() || key == parsed->publicKey) &&
            verifyEd25519 (key, parsed->signature, digest.getData(), digest.getSize()))
            return {gate, false, 0,
                    "Ed25519 signature over sha256 verified, signer key \"" + toBase64 (key) + "\""};

    return refusal (gate, 4,
                    "bad signature (the file was changed after signing, or the signature is not for "
                    "this file)");
}
} // namespace

//==============================================================================
std::optional<DetachedSignature> parseDetachedSignature (const juce::MemoryBlock& file)
{
    auto bytes = file;

    if (bytes.getSize() != signatureBytes && bytes.getSize() != signatureBytes + publicKeyBytes)
    {
        const auto text = juce::String::fromUTF8 ((const char*) file.getData(), (int) file.getSize());
        auto decoded =
            text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n\t")
                ? fromBase64 (text.removeCharacters (" \r\n\t"))
                : std::nullopt;

        if (! decoded)
            return std::nullopt;

        bytes = *decoded;
    }

    if (bytes.getSize() != signatureBytes && bytes.getSize() != signatureBytes + publicKeyBytes)
        return std::nullopt;

    DetachedSignature parsed;
    parsed.signature.append (bytes.getData(), signatureBytes);

    if (bytes.getSize() > signatureBytes)
        parsed.publicKey.append (static_cast<const char*> (bytes.getData()) + signatureBytes, publicKeyBytes);

    return parsed;
}

bool verifyEd25519 (const juce::MemoryBlock& publicKey, const juce::MemoryBlock& signature,
                    const void* message, size_t messageSize)
{
    if (publicKey.getSize() != publicKeyBytes || signature.getSize() != signatureBytes)
        return false;

    std::unique_ptr<EVP_PKEY, decltype (&EVP_PKEY_free)> key (
        EVP_PKEY_new_raw_public_key (EVP_PKEY_ED25519, nullptr,
                                     static_cast<const unsigned char*> (publicKey.getData()),
                                     publicKey.getSize()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype (&EVP_MD_CTX_free)> context (EVP_MD_CTX_new(), &EVP_MD_CTX_free);

    if (key == nullptr || context == nullptr ||
        EVP_DigestVerifyInit (context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;

    return EVP_DigestVerify (context.get(), static_cast<const unsigned char*> (signature.getData()),
                             signature.getSize(), static_cast<const unsigned char*> (message),
                             messageSize) == 1;
}

GateRun runUpdateGates (const juce::File& file, const juce::String& expectedSha256,
                        const std::function<SignatureFetch()>& fetchSignature,
                        const juce::StringArray& trustedKeys)
{
    GateRun run;
    platform::PinnedFile pinned (file);
    juce::String actual;
    std::optional<platform::FileIdentity> identity;

    run.results.push_back (digestGate (pinned, file, expectedSha256.trim().toLowerCase(), actual, identity));

    if (! run.results.back().refused)
        run.results.push_back (signatureGate (actual, fetchSignature, trustedKeys));

    for (const auto& result : run.results)
        if (result.refused)
        {
            run.outcome = result.kind;
            return run;
        }

    run.identity = identity;
    return run;
}

SignatureFetch fetchDetachedSignature (const juce::String& installerAddress,
                                       const juce::File& trustedCertificate)
{
    SignatureFetch fetch;
    const auto address = installerAddress.trim() + ".sig";

    if (! isAllowedInstallerAddress (address))
    {
        fetch.problem = "no usable signature address";
        return fetch;
    }

    HttpDownloadStream::Options options;
    options.url = address;
    options.trustedCertificate = trustedCertificate;
    HttpDownloadStream stream (options);

    if (! stream.open())
    {
        fetch.problem = "no answer for the signature (" + stream.failureText() + ")";
        return fetch;
    }

    if (stream.statusCode() != 200)
    {
        fetch.problem = "the signature address answered http " + juce::String (stream.statusCode());
        return fetch;
    }

    char piece[1024];

    for (;;)
    {
        const auto got = stream.read (piece, (juce::int64) sizeof (piece));

        if (got < 0)
        {
            fetch.problem = "the signature download broke off";
            return fetch;
        }

        if (got == 0)
            break;

        fetch.data.append (piece, (size_t) got);

        if ((juce::int64) fetch.data.getSize() > signatureFileLimit)
        {
            fetch.problem = "the signature file is larger than any signature";
            fetch.data.reset();
            return fetch;
        }
    }

    fetch.found = true;
    return fetch;
}

bool isAllowedInstallerAddress (const juce::String& address)
{
    if (! hasUsableUrl (address))
        return false;

    const juce::URL url (address.trim());
    const auto scheme = url.getScheme().toLowerCase();

    if (scheme == "https")
        return true;

    const auto host = url.getDomain().toLowerCase();
    return scheme == "http" &&
           (host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1");
}
} // namespace hub
