// The local service's file layout and archive builder (DevData.cpp) are shared with the Windows tests, which
// lay out and check files of their own; its one use of the service's OpenSSL helpers, a digest, comes from
// the platform layer here.
#include <DevCrypto.h>

#include "platform/Crypto.h"

namespace devservice
{
juce::String sha256Hex (const void* data, size_t size)
{
    return hub::platform::sha256Hex (data, size);
}
} // namespace devservice
