#pragma once

#include <juce_core/juce_core.h>

namespace devservice
{
/** Generates the service's files under `dataFolder` ("files/..." plus a manifest of digests), once: files
    that are present and valid are kept. The content is deterministic (fixed seeds). The large benchmark
    file is generated only when asked. Returns false when the folder cannot be written. Any thread. */
bool ensureGeneratedData (const juce::File& dataFolder, bool withLargeFile);
} // namespace devservice
