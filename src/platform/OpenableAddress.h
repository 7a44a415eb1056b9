#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** True for an absolute http or https address with a host and no whitespace or control characters, and
    for a "mailto:" link to one plain address (see isMailAddressLink). Anything else (file:, javascript:,
    a custom scheme) could start a program chosen by whoever wrote the address, so it is refused. Pure. */
bool isOpenableAddress (const juce::String& address);

/** True for "mailto:" followed by exactly one plain address (letters, digits, "._+-" before the "@"; a
    dotted host name after it) and nothing else: no query, no second address. Pure. */
bool isMailAddressLink (const juce::String& address);
} // namespace hub::platform
