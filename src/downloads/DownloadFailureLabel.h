#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** The label shown after "DOWNLOAD FAILED · " for a downloader error text, the same for the hub's own
    update and for a product's download; empty for a cancellation or no text. Logs unrecognised texts.
    Pure apart from the log; any thread. */
juce::String failureLabel (const juce::String& error);
} // namespace hub
