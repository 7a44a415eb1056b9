#pragma once

#include <juce_core/juce_core.h>

/** Turning bytes from outside (network bodies, files, command lines) into text.

    A juce::String keeps whatever bytes it is given, and JUCE's UTF-8 walker trusts them: a multi-byte lead
    byte at the very end makes it step over the terminating zero and read past the buffer (seen as heap
    corruption in StringArray::fromTokens). So outside bytes become text only through these functions, which
    give well-formed UTF-8 with every invalid sequence (and any zero byte) replaced by U+FFFD.
*/
namespace hub
{
/** The length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when it is not one. Never reads at or
    past end. */
int utf8SequenceLength (const unsigned char* p, const unsigned char* end) noexcept;

/** Text from bytes that should be UTF-8, with invalid sequences replaced. Any thread. */
juce::String textFromUtf8 (const void* data, size_t size);

/** The same for a string that may already hold unchecked bytes (JUCE builds its command line from argv). */
juce::String validUtf8 (const juce::String& text);

/** A whole text file as UTF-8 text (a leading byte-order mark dropped); empty when it cannot be read. */
juce::String loadTextFile (const juce::File& file);
} // namespace hub
