#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform::posix
{
/** Makes sure a folder exists, is a real folder (not a symbolic link) owned by the current user, and is
    mode 0700. Missing folders along the way are created 0700; an existing folder of the user with wider
    permissions is narrowed to 0700. False when the folder cannot be made private (another owner, a link,
    not a folder). Any thread. */
bool ensurePrivateFolder (const juce::File& folder);

/** True when the path is a regular file (not a link) owned by the current user with exactly mode 0600. */
bool isPrivateRegularFile (const juce::File& file);

/** Writes all bytes, retrying after signals and short writes; false on any error. */
bool writeFully (int fd, const void* data, size_t size);

/** Reads exactly size bytes unless the end comes first; returns the count read, or -1 on error. */
long readFully (int fd, void* data, size_t size);
} // namespace hub::platform::posix
