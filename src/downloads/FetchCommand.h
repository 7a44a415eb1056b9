#pragma once

#include "downloads/ContentDownloader.h"

#include <functional>
#include <optional>

namespace hub
{
/** The `ombrix fetch` command: one file with the hub's downloader, resumed from "<FILE>.part" when an
    earlier run left one, verified, and moved into place only when complete. */
struct FetchArguments
{
    juce::String url;
    juce::File output;
    juce::String sha256;  ///< lower-case hex; empty when not given
    juce::int64 size = 0; ///< exact size; 0 when not given
    bool verbose = false; ///< the downloader's log lines go to the error stream
};

/** Exit statuses of `ombrix`, each a distinct outcome a script can act on. */
namespace ombrixExit
{
constexpr int ok = 0;
constexpr int failed = 1;      ///< a local failure: the file could not be written or put in place
constexpr int usage = 2;       ///< bad arguments
constexpr int unreachable = 3; ///< no answer from the server
constexpr int mismatch = 4;    ///< the file does not match --sha256 or --size, or is larger than allowed
constexpr int refused = 5;     ///< the server answered with an error status
constexpr int interrupted = 6; ///< the connection broke; running the command again resumes
constexpr int stopped = 130;   ///< stopped by the user (Ctrl-C); running the command again resumes
} // namespace ombrixExit

/** The arguments after "fetch", or a one-line error. The output file is taken relative to `workingDir`. */
struct ParsedFetch
{
    std::optional<FetchArguments> arguments;
    juce::String error;
};

ParsedFetch parseFetchArguments (const juce::StringArray& arguments, const juce::File& workingDir);

/** The exit status for the kind of error that ended a download. */
int exitStatusFor (ContentDownloader::Failure failure);

/** One line of progress: on a terminal a bar ("[#####-----]  50%  ..."), else plain words. */
juce::String progressText (const ContentDownloader::Status& status, bool forTerminal);

/** Where `ombrix` writes: printed lines, and the progress line a terminal shows in place. */
struct FetchOutput
{
    std::function<void (const juce::String& line)> print;    ///< a finished line (errors, results)
    std::function<void (const juce::String& line)> progress; ///< the current progress line
    bool terminal = false;                                   ///< progress is redrawn in place
};

/** Runs the fetch to its end and returns the exit status. `stopRequested` is polled; once it says yes the
    download stops and its partial file stays for the next run. Blocks the calling thread. */
int runFetch (const FetchArguments& arguments, const FetchOutput& output,
              const std::function<bool()>& stopRequested);

/** The whole command line of `ombrix` (arguments without the program name); returns the exit status. */
int runOmbrix (const juce::StringArray& arguments, const FetchOutput& output,
               const std::function<bool()>& stopRequested);
} // namespace hub
