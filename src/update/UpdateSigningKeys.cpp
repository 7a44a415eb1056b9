#include "update/UpdateSigningKeys.h"

namespace hub
{
juce::StringArray pinnedUpdateKeys()
{
#if defined(HUB_RELEASE_BUILD) && HUB_RELEASE_BUILD
    // Semicolon-separated base64 keys from the release configuration; none at all refuses every update.
    return juce::StringArray::fromTokens (HUB_RELEASE_UPDATE_KEYS, ";", {});
#else
    // The local service's test key (tools/devservice signs its hub installer with the matching private key).
    return {"St6uDeyOWuvpxKz8Ba5NNMSluTYMjg3V4+45mxycDNE="};
#endif
}

juce::String installerSignerName()
{
    return "Ombrix Audio Ltd";
}
} // namespace hub
