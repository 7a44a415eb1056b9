#pragma once

#include <juce_core/juce_core.h>

namespace devservice
{
/** Parses JSON that came from a client (request bodies, token parts). Documents nested deeper than the
    hub's limit are refused before juce::JSON::parse sees them, since that parser recurses without a limit;
    refused or malformed text gives a void var. Any thread. */
juce::var parseClientJson (const juce::String& text);
} // namespace devservice
