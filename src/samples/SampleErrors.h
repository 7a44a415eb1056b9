#pragma once

#include <juce_core/juce_core.h>

namespace hub::samples
{
/** What a person reads when a sample could not be fetched, listened to or taken out of its archive.

    The archive reader and the sample service describe a failure in the words of the log, which are not
    all English and name bytes and records; the log keeps those. A person gets an English sentence of
    what happened and what to do, with the server's HTTP status where one was given. A text that is
    already a person's sentence (a capital first, a full stop last) is kept as it is. */
juce::String sampleErrorForPerson (const juce::String& failure);
} // namespace hub::samples
