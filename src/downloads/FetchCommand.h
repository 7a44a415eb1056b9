#pragma once

#include "core/CommandLine.h"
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

using FetchOutput = CommandOutput;

/** Runs the fetch to its end and returns the exit status. `stopRequested` is polled; once it says yes the
    download stops and its partial file stays for the next run. Blocks the calling thread. */
int runFetch (const FetchArguments& arguments, const FetchOutput& output,
              const std::function<bool()>& stopRequested);

/** Downloads one file with the progress `fetch` shows, the downloader's log lines going to print when
    verbose; `stopRequested` is polled and stops it keeping the partial file. Returns the downloader's final
    status. Blocks the calling thread. */
ContentDownloader::Status downloadWithProgress (const DownloadJob& job, const FetchOutput& output,
                                                const std::function<bool()>& stopRequested);


/** The usage lines of every command, for help and for a command given wrongly. */
juce::String ombrixUsage();

/** The whole command line of `ombrix` (arguments without the program name); returns the exit status. */
int runOmbrix (const juce::StringArray& arguments, const FetchOutput& output,
               const std::function<bool()>& stopRequested);
} // namespace hub
