#pragma once

#include "core/TextMarks.h"

/** Small text pieces the samples page's rules, view and controller all write with. */
namespace hub::samples::pagetext
{
/** The separator between the parts of one line of the page. */
inline const juce::String dotJoin = wideDot();
} // namespace hub::samples::pagetext
