#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** The user's Downloads folder: the XDG user-dirs setting, else ~/Downloads. Not created by this call. */
juce::File downloadsFolder();

/** The user's Music folder: the XDG user-dirs setting, else ~/Music. Not created by this call. */
juce::File musicFolder();

/** The per-user folder that holds the hub's private keys (mode 0700 when created). */
juce::File privateKeyFolder();
} // namespace hub::platform
