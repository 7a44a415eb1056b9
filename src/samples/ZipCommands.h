#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace hub::samples
{
/** The exit statuses of `ombrix zip`, the same as those of `ombrix fetch` where they overlap. */
enum ZipExit
{
    zipOk = 0,
    zipWriteFailed = 1,  ///< the output file could not be written or put in place
    zipBadArguments = 2, ///< bad arguments, an unreadable local archive, or no member of that name
    zipUnreachable = 3,  ///< the server could not be reached
    zipCorrupt = 4,      ///< not a ZIP archive, or a member whose size or CRC-32 does not match
    zipHttpError = 5,    ///< the server answered with an error status, or without honouring the range
    zipBroken = 6        ///< the connection broke before a range had fully arrived
};

/** `ombrix zip list URL|FILE` and `ombrix zip get URL|FILE MEMBER -o FILE`; args are the words after "zip".
    A source starting with http:// or https:// is read with single range requests (any server that honours
    them), anything else as a file on disk. list prints one line per member: size, compressed size, method,
    CRC-32 and name. get writes the member's bytes through a temporary file beside the output, which
    replaces it only when the member was extracted and checked. Errors are one line on err. Blocks. */
int runZipCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace hub::samples
