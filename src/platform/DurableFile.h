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
    fsyncs it, renames it over the target and fsyncs the folder. Every error is checked; on a failure up to
    the rename the temporary file is removed, the target is left as it was and false is returned. Once the
    rename succeeded the target holds the new content and true is returned, even when the folder sync
    after it fails (that is logged).
    The target's folder must exist. Any thread; callers serialise writes to the same target.
*/
bool replaceFileDurably (const juce::File& target, const void* data, size_t size,
                         FileAccess access = FileAccess::normal);

namespace detail
{
/** Test seam: the next folder sync after a rename fails as with an I/O error. */
void failNextFolderSyncForTests();
} // namespace detail

/** Makes the file readable and writable by the user only (0600), creating it empty when missing (never
    through a symbolic link). False when that cannot be done. Any thread. */
bool restrictFileToOwner (const juce::File& file);

/** As above, for text written as UTF-8 without a byte-order mark. */
bool replaceFileDurably (const juce::File& target, const juce::String& text,
                         FileAccess access = FileAccess::normal);
} // namespace hub::platform
