/*
 * Decides whether a downloaded installer may be used. runUpdateGates hashes it through one
 * PinnedFile handle and, only when the digest matches the published one, hands that digest to the
 * platform signature check. The file identity captured while hashing is returned only when no gate
 * refused, so a caller can prove later that the file it opens is the one checked.
 * fetchDetachedSignature supplies the detached signature the check may ask for, and
 * isAllowedInstallerAddress vets both the installer and the signature addresses.
 */
#include "update/UpdateGates.h"

#include "core/HubHelpers.h"
#include "downloads/HttpDownloadStream.h"
#include "platform/CodeSignature.h"
#include "platform/Crypto.h"

namespace hub
{
namespace
{
// Largest accepted detached signature file in bytes; the download is abandoned as soon as the
// collected data exceeds it.
constexpr juce::int64 signatureFileLimit = 4096;
// Hashing reads the pinned file in 1 MiB pieces, so memory use stays the same whatever the
// installer's size.
constexpr size_t hashPieceBytes = 1 << 20;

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

    // The identity is taken before the first read so it can be compared with the one taken after
    // the last.
    const auto before = pinned.identity();
    platform::Sha256 hash;
    std::vector<char> piece (hashPieceBytes);

    for (;;)
    {
        // A negative count is a read failure and zero is the end of the file; any other count is
        // hashed and the loop goes on.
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

    // The comparison is of exact text; expected has already been trimmed and lower-cased by
    // runUpdateGates.
    if (actual != expected)
        return refusal (gate, 3, "expected sha256 " + expected + ", got " + actual);

    return {gate, false, 0, "sha256 " + actual};
}

GateResult signatureGate (const juce::File& file, const juce::String& digestHex,
                          const std::function<SignatureFetch()>& fetchSignature,
                          const juce::StringArray& trustedKeys, const juce::String& expectedSigner)
{
    const auto verdict =
        platform::checkInstallerSignature ({file, digestHex, fetchSignature, trustedKeys, expectedSigner});
    // A nonzero kind from the platform check counts as a refusal, and its kind and detail pass
    // through unchanged.
    return {GateResult::Gate::signature, verdict.kind != 0, verdict.kind, verdict.detail};
}
} // namespace

//==============================================================================
GateRun runUpdateGates (const juce::File& file, const juce::String& expectedSha256,
                        const std::function<SignatureFetch()>& fetchSignature,
                        const juce::StringArray& trustedKeys, const juce::String& expectedSigner)
{
    GateRun run;
    platform::PinnedFile pinned (file);
    juce::String actual;
    std::optional<platform::FileIdentity> identity;

    // Both gates run while pinned stays open in this scope; the published digest is trimmed and
    // lower-cased before digestGate compares it.
    run.results.push_back (digestGate (pinned, file, expectedSha256.trim().toLowerCase(), actual, identity));

    // The signature gate, and with it any call to fetchSignature, runs only after the digest
    // matched.
    if (! run.results.back().refused)
        run.results.push_back (signatureGate (file, actual, fetchSignature, trustedKeys, expectedSigner));

    // The first refusing result sets outcome; when the digest gate refused, results holds only
    // that one entry.
    for (const auto& result : run.results)
        if (result.refused)
        {
            run.outcome = result.kind;
            return run;
        }

    // identity stays empty on any refusal, so a caller cannot mistake a refused file for a checked
    // one.
    run.identity = identity;
    return run;
}

SignatureFetch fetchDetachedSignature (const juce::String& installerAddress,
                                       const juce::File& trustedCertificate)
{
    SignatureFetch fetch;
    // The signature sits next to the installer: an address ending in installer.exe becomes
    // installer.exe.sig.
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

        // The size is checked after each 1024-byte piece, so at most one piece past the limit is
        // held before the data is dropped.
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

    // Plain http is allowed only to loopback; IPv6 loopback is accepted with and without brackets,
    // since the domain may be reported either way.
    const auto host = url.getDomain().toLowerCase();
    return scheme == "http" &&
           (host == "127.0.0.1" || host == "localhost" || host == "[::1]" || host == "::1");
}
} // namespace hub
