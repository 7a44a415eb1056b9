#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Makes sure the system starts this program, with the link as its only argument, when a browser follows
    a link of the hub's own "ombrixhub:" scheme. Called at every start-up: when the registration already
    names this program it is only read, and when the program has moved (or another copy took the scheme
    over) it is written again. Only the user's own settings are touched, so no rights are needed. Where
    the desktop entry installed with the program registers the scheme, this does nothing. False when the
    registration could not be written. */
bool registerLinkScheme (const juce::File& executable);
} // namespace hub::platform
