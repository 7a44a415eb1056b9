#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The one place that names whose signatures the hub accepts on its own installer: Ed25519 public keys,
    32 bytes each, written in base64. More than one may be listed so that a new key can be rolled out
    before the old one is retired.

    A release build (HUB_RELEASE_BUILD) lists only the maker's release keys, given at configure time in
    HUB_RELEASE_UPDATE_KEYS; every other build lists only the local service's test key, so the tests and
    the demo can update against the local service and never trust a release key. Any thread.
*/
juce::StringArray pinnedUpdateKeys();

/** Where the installer carries its own signature (Authenticode on Windows): the subject name its signing
    certificate must carry, compared exactly. It is the maker's registered company name, the same in every
    build; a test build cannot obtain a certificate trusted by the system, so no test key is needed. */
juce::String installerSignerName();
} // namespace hub
