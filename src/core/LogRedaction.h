#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** Masks the secrets in a log line: URL queries become "?<redacted>", the string values of "token",
    "access_token" and "code" JSON fields become "<redacted>", and "Bearer <token>" becomes
    "Bearer <redacted>". Every line that carries addresses, bodies, headers or text from the network goes
    through this before it is logged. Pure; any thread.
*/
juce::String redactForLog (const juce::String& text);

/** An e-mail address for the log: the first character, "***", then everything from the first at-sign
    ("j***@example.com"). Just "***" when there is no at-sign or it is the first character. */
juce::String maskEmail (const juce::String& email);

/** A launch argument or link for the log: everything from its first "?" becomes "?<redacted>". */
juce::String redactQuery (const juce::String& text);
} // namespace hub
