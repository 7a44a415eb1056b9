#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** Masks the secrets in a log line. Every line that carries addresses, bodies, headers or text from the
    network goes through this before it is logged. Pure; any thread.
    - Addresses ("http" in any case up to a space, quote or ")"): the query and whatever follows become
      "?<redacted>", a fragment becomes "#<redacted>", user and password before the host "<redacted>".
    - JSON fields whose key contains token, code, secret, password or verifier (in any case, spaces around
      the colon allowed): a string or number value becomes "<redacted>"; other values stay as they are.
    - "Bearer" in any case followed by spaces or tabs: the token after it becomes "<redacted>".
*/
juce::String redactForLog (const juce::String& text);

/** Writes one line to the log through redactForLog. Every line that carries an address, a body, a header
    or any other text from the network or a file is written through this, never straight to the logger.
    Any thread. */
void logRedacted (const juce::String& line);

/** An e-mail address for the log: the first character, "***", then everything from the first at-sign
    ("j***@example.com"). Just "***" when there is no at-sign or it is the first character. */
juce::String maskEmail (const juce::String& email);

/** A launch argument or link for the log: everything from its first "?" becomes "?<redacted>". */
juce::String redactQuery (const juce::String& text);

/** The line with every control character that could end it or forge another (CR, LF, other C0 controls
    but tab, DEL, NEL, the Unicode line and paragraph separators) written as a visible escape ("\n",
    "\r", "\u001b"). The logger applies it to every line. Pure. */
juce::String withControlCharactersEscaped (const juce::String& line);
} // namespace hub
