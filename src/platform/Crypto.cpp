#include "platform/Crypto.h"

namespace hub::platform
{
// The same on every system: the digest comes from the system's own hashing.
juce::String sha256Hex (const void* data, size_t size)
{
    const auto digest = sha256 (data, size);
    return juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0);
}

juce::String sha256Hex (const juce::MemoryBlock& data)
{
    return sha256Hex (data.getData(), data.getSize());
}
} // namespace hub::platform
