/*
 * Reads a detached signature file, raw or as base64 text. A file of exactly 64 or 96 bytes is used
 * as it is; any other file must be base64 that decodes to one of those lengths. The first 64 bytes
 * become the signature, and any 32 after them the signer's public key.
 */
#include "platform/DetachedSignature.h"

namespace hub::platform
{
namespace
{
constexpr size_t signatureBytes = 64;
constexpr size_t publicKeyBytes = 32;

std::optional<juce::MemoryBlock> fromBase64 (const juce::String& text)
{
    juce::MemoryOutputStream out;

    if (! juce::Base64::convertFromBase64 (out, text.trim()))
        return std::nullopt;

    return out.getMemoryBlock();
}
} // namespace

std::optional<DetachedSignature> parseDetachedSignature (const juce::MemoryBlock& file)
{
    auto bytes = file;

    if (bytes.getSize() != signatureBytes && bytes.getSize() != signatureBytes + publicKeyBytes)
    {
        // Not a raw length, so it is tried as text: for example, 88 base64 characters decode to 64
        // bytes.
        const auto text = juce::String::fromUTF8 ((const char*) file.getData(), (int) file.getSize());
        // Spaces, tabs and line ends pass the alphabet check and are then stripped before
        // decoding.
        auto decoded =
            text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n\t")
                ? fromBase64 (text.removeCharacters (" \r\n\t"))
                : std::nullopt;

        if (! decoded)
            return std::nullopt;

        bytes = *decoded;
    }

    // Decoded text must meet the same 64-or-96 rule.
    if (bytes.getSize() != signatureBytes && bytes.getSize() != signatureBytes + publicKeyBytes)
        return std::nullopt;

    DetachedSignature parsed;
    parsed.signature.append (bytes.getData(), signatureBytes);

    if (bytes.getSize() > signatureBytes)
        parsed.publicKey.append (static_cast<const char*> (bytes.getData()) + signatureBytes, publicKeyBytes);

    return parsed;
}
} // namespace hub::platform
