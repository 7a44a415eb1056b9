#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace hub::platform
{
/** A signature file fetched from beside the program it signs. */
struct SignatureFetch
{
    bool found = false;     ///< a signature file arrived
    juce::MemoryBlock data; ///< its bytes
    juce::String problem;   ///< why none arrived, for the log
};

/** Everything a check of the downloaded installer's signature may look at. Each system uses its own part:
    where programs carry no signature of their own (Linux) the maker publishes a detached Ed25519 signature
    over the digest; Windows programs carry an Authenticode signature inside. */
struct InstallerSignatureSubject
{
    juce::File file;        ///< the installer, whose digest already matched the published one
    juce::String sha256Hex; ///< the digest of exactly the bytes that were checked, lower-case hex
    /** Fetches the detached signature; asked at most once, and only where signatures travel beside the
        program. */
    std::function<SignatureFetch()> fetchDetachedSignature;
    juce::StringArray trustedKeys; ///< base64 Ed25519 public keys a detached signature may be made with
    juce::String expectedSigner;   ///< the name an embedded signature's certificate must carry, exactly
};

/** The signature check's verdict. */
struct SignatureVerdict
{
    /** 0 signed by the maker; 4 not (correctly) signed; 5 correctly signed by someone else. */
    int kind = 0;
    juce::String detail; ///< one line for the log
};

/** Checks the installer's signature the way this system signs programs. Blocks (it may fetch the
    signature or ask the system's trust provider): call from a worker thread. */
SignatureVerdict checkInstallerSignature (const InstallerSignatureSubject& subject);
} // namespace hub::platform
