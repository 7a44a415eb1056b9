#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Moves `source` over `target` in one step: afterwards `target` is either the old file or the whole new
    one, never missing. False (both left as they were) when the move cannot be done, e.g. the target is a
    folder or is held open by a program that locks it. Both must be on the same volume. Any thread. */
bool renameOver (const juce::File& source, const juce::File& target);
} // namespace hub::platform
