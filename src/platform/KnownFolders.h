#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The user's Downloads folder: the XDG user-dirs setting, else ~/Downloads. Not created by this call. */
juce::File downloadsFolder();

/** The user's Music folder: the XDG user-dirs setting, else ~/Music. Not created by this call. */
juce::File musicFolder();

/** The per-user cache folder of the hub: "Ombrix" under $XDG_CACHE_HOME (an absolute path), else under
    ~/.cache. Its content may be deleted at any time by the user. Not created by this call. */
juce::File cacheFolder();

/** The per-user folder that holds the hub's private keys: "keys" in the support folder (mode 0700 when
    created). Not created by this call. */
juce::File privateKeyFolder();

/** The folder one XDG user-dirs entry names (key like "XDG_DOWNLOAD_DIR") in the text of a user-dirs.dirs
    file, with "$HOME" resolved against home; an invalid File when the entry is missing, not of the form
    "$HOME/..." or "/...", or malformed. Pure; any thread. */
juce::File folderFromUserDirs (const juce::String& userDirsText, const juce::String& key,
                               const juce::File& home);
} // namespace hub::platform
