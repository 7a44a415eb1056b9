#pragma once

#include "DevServiceImpl.h"

namespace devservice
{
/** The outcome of reading a Range header against a body of `size` bytes. */
struct RangeAnswer final
{
    enum class Kind
    {
        whole,        ///< no usable single range: answer 200 with everything
        partial,      ///< answer 206 with bytes first..last
        unsatisfiable ///< answer 416 with "Content-Range: bytes */size"
    };

    Kind kind = Kind::whole;
    juce::int64 first = 0;
    juce::int64 last = -1;
};

/** Reads one "bytes=a-b", "bytes=a-" or "bytes=-n" range. Malformed or multiple ranges give `whole`
    (a server may ignore a Range it does not serve); a start at or past the end, or a zero suffix, gives
    `unsatisfiable`; an end past the last byte is cut to it. */
RangeAnswer answerRange (const juce::String& rangeHeader, juce::int64 size);

/** An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") of Unix seconds. */
juce::String httpDate (juce::int64 unixSeconds);

/** An ISO 8601 UTC time of Unix seconds, in the one form every time of the service takes
    ("2026-02-11T09:03:44Z"). */
juce::String isoTime (juce::int64 unixSeconds);

/** Unix seconds of an HTTP date; -1 when it cannot be read. */
juce::int64 parseHttpDate (const juce::String& text);

/** A reply that serves a file of the data folder by its relative path, or 404 when it is not there.
    Paths that climb out of the folder are refused. */
Reply serveDataFile (const juce::File& dataFolder, const juce::String& relativePath);
} // namespace devservice
