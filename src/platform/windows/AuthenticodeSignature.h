#pragma once

#include "platform/CodeSignature.h"

#include <cstdint>
#include <optional>

namespace hub::platform
{
/** The log's word for a WinVerifyTrust result that is not 0: a phrase for the results a user's machine
    gives in practice, else "0x" and the code in hexadecimal. Pure. */
juce::String trustResultWord (std::uint32_t code);

/** The verdict on a file Windows trusts, by the name and thumbprint of the certificate that signed it:
    kind 0 when the name is exactly the expected signer, else kind 5. No name means it could not be read;
    an empty thumbprint is left out of the detail. Pure. */
SignatureVerdict signerVerdict (const std::optional<juce::String>& signerName, const juce::String& thumbprint,
                                const juce::String& expectedSigner);
} // namespace hub::platform
