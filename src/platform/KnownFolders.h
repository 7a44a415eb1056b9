#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The user's Downloads folder. Linux: the XDG user-dirs setting, else ~/Downloads. Windows: the folder
    Explorer records for it under its Shell Folders key, else Downloads in the user's profile. Not created
    by this call. */
juce::File downloadsFolder();

/** The user's Music folder. Linux: the XDG user-dirs setting, else ~/Music. Windows: the shell's Music
    folder. Not created by this call. */
juce::File musicFolder();

/** The per-user folder the hub keeps its caches under (callers add "HubCache\..." or their own names).
    Linux: "Ombrix" under $XDG_CACHE_HOME (an absolute path), else under ~/.cache. Windows: the support
    folder itself. Its content may be deleted at any time by the user. Not created by this call. */
juce::File cacheFolder();

/** The per-user folder that holds the hub's private keys: "keys" in the support folder (owner-only when
    created). Not created by this call. */
juce::File privateKeyFolder();
} // namespace hub::platform
