#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

namespace hub::platform
{
/** Cryptographically secure random bytes from the system's generator; nothing when it fails. */
std::optional<juce::MemoryBlock> randomBytes (size_t count);

/** SHA-256 of a block of bytes, as 64 lower-case hexadecimal characters. */
juce::String sha256Hex (const void* data, size_t size);
juce::String sha256Hex (const juce::MemoryBlock& data);

/** The raw 32-byte SHA-256 digest of a block of bytes. */
juce::MemoryBlock sha256 (const void* data, size_t size);

/** SHA-256 of a whole file as lower-case hex; nothing when the file cannot be read to its end. */
std::optional<juce::String> sha256HexOfFile (const juce::File& file);

/** Incremental SHA-256, for data that arrives in pieces (downloads hash as they write). */
class Sha256 final
{
public:
    Sha256();
    ~Sha256();

    void update (const void* data, size_t size);

    /** Ends the digest and returns it as lower-case hex; the object must not be updated afterwards. */
    juce::String finishHex();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sha256)
};
} // namespace hub::platform
