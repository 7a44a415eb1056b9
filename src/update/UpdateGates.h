#pragma once

#include "platform/PinnedFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace hub
{
/** The verdict of one check of the downloaded installer. */
struct GateResult
{
    enum class Gate
    {
        digest,
        signature
    };

    Gate gate = Gate::digest;
    bool refused = false;
    /** 0 pass; 1 no checksum published; 2 file could not be checked; 3 digest mismatch; 4 not (correctly)
        signed; 5 signed by someone else. */
    int kind = 0;
    juce::String detail; ///< one line for the log
};

/** The detached signature as fetched from the installer's address + ".sig". */
struct SignatureFetch
{
    bool found = false;     ///< a signature file arrived
    juce::MemoryBlock data; ///< its bytes
    juce::String problem;   ///< why none arrived, for the log
};

/** Both gates' results; identity is set only when every gate passed, and names the file that was checked
    so that it can be proven unchanged before it is opened. */
struct GateRun
{
    std::vector<GateResult> results;
    int outcome = 0; ///< the refusing gate's kind, 0 when all passed
    std::optional<platform::FileIdentity> identity;
};

/** What the maker signs: the 32 raw bytes of the installer's SHA-256 digest (not its hex text), signed with
    Ed25519 (pure, RFC 8032). The signature file holds the 64 signature bytes, optionally followed by the
    signer's 32-byte public key, either raw or as base64 text; a release tool makes one with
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

/** True when the Ed25519 signature over message verifies under the 32-byte public key. Any thread. */
bool verifyEd25519 (const juce::MemoryBlock& publicKey, const juce::MemoryBlock& signature,
                    const void* message, size_t messageSize);

/** Runs the digest gate and, when it passed, the signature gate on the file, reading it once through one
    open descriptor. expectedSha256 is the published digest (any case); fetchSignature is asked for the
    signature file only when the digest matched; trustedKeys are base64 Ed25519 public keys. Blocks: call
    from a worker thread. */
GateRun runUpdateGates (const juce::File& file, const juce::String& expectedSha256,
                        const std::function<SignatureFetch()>& fetchSignature,
                        const juce::StringArray& trustedKeys);

/** Fetches address + ".sig" (at most 4 KiB, only from an allowed address, never following https to http);
    trustedCertificate is a PEM certificate trusted besides the system's (tests). Blocks: call from a worker.
 */
SignatureFetch fetchDetachedSignature (const juce::String& installerAddress,
                                       const juce::File& trustedCertificate = {});

/** True when an installer may come from the address: https, or plain http to this machine's loopback
    (the local service of the tests and the demo). Pure. */
bool isAllowedInstallerAddress (const juce::String& address);
} // namespace hub
