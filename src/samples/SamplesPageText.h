#pragma once

#include <juce_core/juce_core.h>

/** Small text pieces the samples page's rules, view and controller all write with. */
namespace hub::samples::pagetext
{
inline juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

/** The separator between the parts of one line of the page. */
inline const juce::String dotJoin = utf8 ("  \xc2\xb7  ");
} // namespace hub::samples::pagetext
