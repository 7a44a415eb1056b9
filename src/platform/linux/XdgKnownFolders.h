#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The folder one XDG user-dirs entry names (key like "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs
    file, with "$HOME" resolved against home; an invalid File when the entry is missing, not of the form
    "$HOME/..." or "/...", or malformed. Pure; any thread. */
juce::File folderFromUserDirs (const juce::String& userDirsText, const juce::String& key,
                               const juce::File& home);
} // namespace hub::platform
