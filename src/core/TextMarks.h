#pragma once

#include <juce_core/juce_core.h>

/** The marks our own fixed texts are built with. Only for texts written in this source: bytes from outside
    become text through textFromUtf8 (core/Utf8Text.h). Any thread. */
namespace hub
{
/** A text from a UTF-8 literal of our own ("\xc2\xb7" is the middle dot). */
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** " · " (space, middle dot, space): the separator of every status text. */
inline juce::String dot()
{
    return utf8 (" \xc2\xb7 ");
}

/** "  ·  ": the wider separator between the parts of a card's or a bar's line. */
inline juce::String wideDot()
{
    return utf8 ("  \xc2\xb7  ");
}
} // namespace hub
