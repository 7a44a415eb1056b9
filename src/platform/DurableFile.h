#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Who may read a file written by replaceFileDurably. */
enum class FileAccess
{
    normal, ///< readable by the user and, as the umask allows, others (preferences, caches)
    secret  ///< readable and writable by the user only, 0600 (sessions, keys)
};

/** Replaces a file's whole content so that after a crash or power loss it holds either the old or the new
    content, never a mix: writes a temporary file in the same folder (O_EXCL | O_NOFOLLOW), flushes and
    fsyncs it, renames it over the target and fsyncs the folder. Every error is checked; on failure the
    temporary file is removed, the target is left as it was and false is returned.
    The target's folder must exist. Any thread; callers serialise writes to the same target.
*/
bool replaceFileDurably (const juce::File& target, const void* data, size_t size,
                         FileAccess access = FileAccess::normal);

/** As above, for text written as UTF-8 without a byte-order mark. */
bool replaceFileDurably (const juce::File& target, const juce::String& text,
                         FileAccess access = FileAccess::normal);
} // namespace hub::platform
