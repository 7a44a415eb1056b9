#include "platform/windows/WindowsApi.h"

#include "platform/AtomicRename.h"

namespace hub::platform
{
bool renameOver (const juce::File& source, const juce::File& target)
{
    // A rename within a volume replaces the target in one step; JUCE's moveFileTo deletes it first, which
    // would leave no file at all if the process died in between. Without MOVEFILE_COPY_ALLOWED a move
    // across volumes fails instead of turning into a copy that is not atomic.
    return ::MoveFileExW (source.getFullPathName().toWideCharPointer(),
                          target.getFullPathName().toWideCharPointer(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
} // namespace hub::platform
