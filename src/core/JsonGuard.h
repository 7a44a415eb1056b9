#pragma once

#include <juce_core/juce_core.h>

namespace hub
{
/** How deeply a JSON document from outside may nest before it is refused. */
constexpr int maxJsonNesting = 256;

/** Parses JSON that came from outside the process (the network, files on disk).

    juce::JSON::parse recurses once per nesting level without a limit, so a body of a few hundred thousand
    opening brackets would overflow the stack; it also accepts some text that is not JSON. This parse first
    checks that the text is one well-formed JSON value (RFC 8259) nested no deeper than maxJsonNesting, and
    gives a void var otherwise, as juce::JSON::parse does for text that is not JSON. Any thread.
*/
juce::var parseJsonGuarded (const juce::String& text);

/** The same for bytes exactly as they came from outside, before any conversion to text: a zero byte, a raw
    control character or an invalid UTF-8 sequence inside a string makes the document one that does not
    parse (turned into text first, they would pass as U+FFFD).

    Numbers are never misread: an integer beyond 64 bits (which JUCE's parser would wrap, reading
    18446744073709551617 as 1) is read as the nearest double, and a number beyond the range of a double
    (1e999999) is read as null, as unusable as a missing value. Any thread. */
juce::var parseJsonGuarded (const void* data, size_t size);

/** A JSON file from disk (settings, caches, side files) read through the byte-level guard above; a leading
    byte-order mark is skipped. Void when the file cannot be read or does not parse. Any thread. */
juce::var loadJsonFile (const juce::File& file);

/** True when the text is exactly one well-formed JSON value in valid UTF-8, with white space around it
    allowed, whose arrays and objects nest no deeper than the limit. Never recurses deeper than the limit. */
bool isWellFormedJson (const juce::String& text, int nestingLimit = maxJsonNesting);

/** True when the value is a JSON object. (juce::var::isObject() is also true for arrays.) */
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

/** The text of a JSON string or number; empty for anything else. juce::var::toString() gives objects,
    arrays and booleans a text that is not in the document ("Object 0x...", "1"), which must never pass for
    a value the service sent. Pure. */
inline juce::String jsonScalarText (const juce::var& value)
{
    return value.isString() || value.isInt() || value.isInt64() || value.isDouble() ? value.toString()
                                                                                    : juce::String();
}
} // namespace hub
