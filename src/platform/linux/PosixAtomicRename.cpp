#include "platform/AtomicRename.h"

#include <cstdio>

namespace hub::platform
{
bool renameOver (const juce::File& source, const juce::File& target)
{
    // POSIX rename replaces an existing target atomically; JUCE's moveFileTo deletes it first, which would
    // leave no file at all if the process died in between.
    return std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace hub::platform
