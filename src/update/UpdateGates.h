#pragma once

#include "platform/CodeSignature.h"
#include "platform/DetachedSignature.h"
#include "platform/PinnedFile.h"
#include "update/UpdateSigningKeys.h"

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

/** The detached signature as fetched from the installer's address + ".sig" (used where programs carry
    no signature of their own). */
using platform::SignatureFetch;

/** The detached signature's format and check, named here for the callers of the gates. */
using platform::DetachedSignature;
using platform::parseDetachedSignature;
using platform::verifyEd25519;

/** Both gates' results; identity is set only when every gate passed, and names the file that was checked
    so that it can be proven unchanged before it is opened. */
struct GateRun
{
    std::vector<GateResult> results;
    int outcome = 0; ///< the refusing gate's kind, 0 when all passed
    std::optional<platform::FileIdentity> identity;
};

/** Runs the digest gate and, when it passed, the signature gate on the file, keeping it open throughout so
    that the file checked is the file named. expectedSha256 is the published digest (any case); the
    signature gate is the system's own (platform/CodeSignature.h): fetchSignature is asked for a detached
    signature file at most once, and only when the digest matched; trustedKeys are base64 Ed25519 public
    keys; expectedSigner is the certificate name an embedded signature must carry. Blocks: call from a
    worker thread. */
GateRun runUpdateGates (const juce::File& file, const juce::String& expectedSha256,
                        const std::function<SignatureFetch()>& fetchSignature,
                        const juce::StringArray& trustedKeys,
                        const juce::String& expectedSigner = installerSignerName());

/** Fetches address + ".sig" (at most 4 KiB, only from an allowed address, never following https to http);
    trustedCertificate is a PEM certificate trusted besides the system's (tests). Blocks: call from a worker.
 */
SignatureFetch fetchDetachedSignature (const juce::String& installerAddress,
                                       const juce::File& trustedCertificate = {});

/** True when an installer may come from the address: https, or plain http to this machine's loopback
    (the local service of the tests and the demo). Pure. */
bool isAllowedInstallerAddress (const juce::String& address);
} // namespace hub
