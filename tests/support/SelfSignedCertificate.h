#pragma once

#include <juce_core/juce_core.h>

namespace hub::test
{
/** Writes a fresh self-signed certificate for 127.0.0.1 (RSA 2048, valid for an hour, its own CA) and its
    private key as PEM files, for a loopback TLS server in a test. False when OpenSSL refuses a step. */
bool writeSelfSignedCertificate (const juce::File& certFile, const juce::File& keyFile);
} // namespace hub::test
