#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** One argument written so that CommandLineToArgvW (and the C runtime's own parsing, which follows the
    same rules) reads it back unchanged: left bare when it has no blank and no double quote, otherwise
    wrapped in double quotes with each quote escaped by a backslash and the backslashes before a quote
    or before the closing quote doubled. An empty argument becomes "". Pure. */
juce::String quoteWindowsArgument (const juce::String& argument);

/** The arguments quoted as above and separated by single spaces: the parameter text of a command line
    after the program's name. Pure. */
juce::String joinWindowsArguments (const juce::StringArray& arguments);
} // namespace hub::platform
