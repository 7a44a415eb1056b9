/*
 * Runs the command-line tool. runOmbrix() handles help and version, passes the words after "fetch"
 * to parseFetchArguments(), and calls runFetch(). runFetch() checks any file already at the output
 * path; otherwise it builds a DownloadJob and calls downloadWithProgress(). That function drives a
 * ContentDownloader, polling its status every progressEveryMs. It redraws a bar on a terminal or
 * prints a plain line every plainLineEveryMs, and passes on a stop request once. The final status
 * becomes a message, and exitStatusFor() turns the downloader's failure kind into an exit status.
 */
#include "downloads/FetchCommand.h"
#include "core/FolderJoin.h"
#include "platform/Crypto.h"

namespace hub
{
namespace
{
// Printed after a parse error. Without its "usage: " head, it also becomes one line of
// ombrixUsage().
const char* const usageLine = "usage: ombrix fetch URL -o FILE [--sha256 HEX] [--size N] [--verbose]";
const char* const zipUsageLines =
    "       ombrix zip list URL|FILE\n       ombrix zip get URL|FILE MEMBER -o FILE";

constexpr int progressEveryMs = 200;
// When output is not a terminal, each progress report is a new line, so they are spaced five
// seconds apart.
constexpr int plainLineEveryMs = 5000;
constexpr int barWidth = 30;

// Exactly 64 hex digits in either case; the caller lower-cases the value afterwards.
bool isHexDigest (const juce::String& text)
{
    return text.length() == 64 && text.containsOnly ("0123456789abcdefABCDEF");
}

// 75 gives "01:15", 3725 gives "1:02:05", and a negative count gives "--:--".
juce::String timeText (juce::int64 seconds)
{
    if (seconds < 0)
        return "--:--";

    const auto hours = seconds / 3600;
    const auto clock = juce::String (seconds / 60 % 60).paddedLeft ('0', 2) + ":" +
                       juce::String (seconds % 60).paddedLeft ('0', 2);
    return hours > 0 ? juce::String (hours) + ":" + clock : clock;
}

/** Checks a file that is already at the output path against what was asked for. */
int checkExisting (const FetchArguments& a, const FetchOutput& output)
{
    const auto path = a.output.getFullPathName();

    // With neither a size nor a digest, nothing shows whether the existing file is the one asked
    // for, so the command stops with a usage status.
    if (a.sha256.isEmpty() && a.size <= 0)
    {
        output.print ("ombrix: " + path +
                      " already exists; remove it, or give --sha256 or --size to check it");
        return ombrixExit::usage;
    }

    // The size is checked first, so the whole file is hashed only when its size agrees or no size
    // was given.
    if (a.size > 0 && a.output.getSize() != a.size)
    {
        output.print ("ombrix: " + path + " already exists with " + juce::String (a.output.getSize()) +
                      " bytes, not " + juce::String (a.size));
        return ombrixExit::mismatch;
    }

    if (a.sha256.isNotEmpty())
    {
        const auto digest = platform::sha256HexOfFile (a.output);

        // A file whose digest cannot be computed counts as a mismatch.
        if (! digest.has_value() || ! digest->equalsIgnoreCase (a.sha256))
        {
            output.print ("ombrix: " + path + " already exists and its SHA-256 does not match");
            return ombrixExit::mismatch;
        }
    }

    // Reaching this point means every check that was given passed.
    output.print ("ombrix: " + path + " is already complete");
    return ombrixExit::ok;
}
} // namespace

juce::String ombrixUsage()
{
    // The first piece is a juce::String, so the const char* pieces that follow join as strings.
    return juce::String ("usage: ombrix login EMAIL | logout | whoami\n") +
           "       ombrix list [--installed | --updates] [--json]\n" +
           "       ombrix install ID... | update --all | update ID... | uninstall ID   [--verbose]\n" +
           "       " + juce::String (usageLine).fromFirstOccurrenceOf ("usage: ", false, false) + "\n" +
           zipUsageLines;
}

ParsedFetch parseFetchArguments (const juce::StringArray& arguments, const juce::File& workingDir)
{
    FetchArguments a;
    juce::String outputText;

    const auto fail = [] (const juce::String& problem) { return ParsedFetch{std::nullopt, problem}; };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& word = arguments[i];
        // Options that take a value are checked for one first, so arguments[++i] never reads past
        // the end.
        const auto needsValue = word == "-o" || word == "--output" || word == "--sha256" || word == "--size";

        if (needsValue && i + 1 >= arguments.size())
            return fail (word + " needs a value");

        if (word == "-o" || word == "--output")
            outputText = arguments[++i];
        else if (word == "--sha256")
        {
            a.sha256 = arguments[++i].trim();

            if (! isHexDigest (a.sha256))
                return fail ("--sha256 needs 64 hexadecimal digits");

            a.sha256 = a.sha256.toLowerCase();
        }
        else if (word == "--size")
        {
            const auto value = arguments[++i].trim();

            // At most 18 digits fits in int64, and the value check turns away "0" and "000".
            if (value.isEmpty() || value.length() > 18 || ! value.containsOnly ("0123456789") ||
                value.getLargeIntValue() <= 0)
                return fail ("--size needs a whole number of bytes above 0");

            a.size = value.getLargeIntValue();
        }
        else if (word == "--verbose" || word == "-v")
            a.verbose = true;
        else if (word.startsWithChar ('-'))
            return fail ("unknown option " + word);
        else if (a.url.isEmpty())
            a.url = word;
        else
            return fail ("more than one URL given");
    }

    if (a.url.isEmpty())
        return fail ("no URL given");

    const auto scheme = a.url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();

    if ((scheme != "http" && scheme != "https") || ! a.url.contains ("://") ||
        a.url.fromFirstOccurrenceOf ("://", false, false).isEmpty() || a.url.containsAnyOf (" \t\r\n"))
        return fail ("the URL must be an http:// or https:// address");

    if (outputText.isEmpty())
        return fail ("no output file given (-o FILE)");

    a.output = fileFromCommandLine (workingDir, outputText);

    // The trailing-slash check catches a folder path even when that folder does not exist yet.
    if (outputText.endsWithChar ('/') || a.output.isDirectory())
        return fail (outputText + " is a folder, not a file");

    return {a, {}};
}

// incomplete, tooLarge and integrity all map to mismatch; disk, and any value the switch does not
// return for, gives failed.
int exitStatusFor (ContentDownloader::Failure failure)
{
    using F = ContentDownloader::Failure;

    switch (failure)
    {
        case F::none:
            return ombrixExit::ok;
        case F::unreachable:
            return ombrixExit::unreachable;
        case F::refused:
            return ombrixExit::refused;
        case F::interrupted:
            return ombrixExit::interrupted;
        case F::incomplete:
        case F::tooLarge:
        case F::integrity:
            return ombrixExit::mismatch;
        case F::cancelled:
            return ombrixExit::stopped;
        case F::disk:
            break;
    }

    return ombrixExit::failed;
}

juce::String progressText (const ContentDownloader::Status& s, bool forTerminal)
{
    const auto total = s.totalBytes;
    // The percent is clamped to 0..100, so a body longer than its total shows 100. It is -1 when
    // the total is unknown, which leaves the bar blank and shows "?".
    const auto percent =
        total > 0 ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) 100, s.bytesDone * 100 / total) : -1;
    const auto amount = juce::File::descriptionOfSizeInBytes (s.bytesDone) +
                        (total > 0 ? " of " + juce::File::descriptionOfSizeInBytes (total) : juce::String());
    const auto speed = s.speed > 0.0 ? juce::File::descriptionOfSizeInBytes ((juce::int64) s.speed) + "/s"
                                     : juce::String ("-- /s");

    if (! forTerminal)
        return (percent >= 0 ? juce::String (percent) + "% " : juce::String()) + amount + ", " + speed +
               (s.secondsLeft >= 0 ? ", " + timeText (s.secondsLeft) + " left" : juce::String());

    juce::String bar ("[");
    // At 50%, 15 of the 30 cells are '#' and the other 15 are '-'.
    const auto filled = percent >= 0 ? percent * barWidth / 100 : 0;

    for (int i = 0; i < barWidth; ++i)
        bar << (i < filled ? "#" : (percent >= 0 ? "-" : " "));

    bar << "] " << (percent >= 0 ? juce::String (percent).paddedLeft (' ', 3) + "%" : juce::String ("   ?"));
    return bar + "  " + amount + "  " + speed + "  " + timeText (s.secondsLeft) + " left";
}

ContentDownloader::Status downloadWithProgress (const DownloadJob& job, const FetchOutput& output,
                                                const std::function<bool()>& stopRequested)
{
    ContentDownloader downloader;
    downloader.start ({job});

    bool stopAsked = false;
    bool saidWaiting = false;
    auto lastPlainLine = juce::Time::getMillisecondCounter();

    while (downloader.isThreadRunning())
    {
        // The stop is asked for once. The loop keeps going until the downloader thread ends, so
        // the final status reflects the stop.
        if (! stopAsked && stopRequested != nullptr && stopRequested())
        {
            stopAsked = true;
            downloader.requestStop (false);
        }

        // This wait is also the poll interval, and it returns early when the thread ends.
        downloader.waitForThreadToExit (progressEveryMs);
        const auto status = downloader.snapshot();

        if (! status.busy)
            break;

        // The waiting notice is printed once, and no progress is shown while another program holds
        // the file.
        if (status.waitingForOtherProgram)
        {
            if (! saidWaiting)
                output.print ("ombrix: another program (the hub?) is downloading " + job.fileName +
                              "; waiting for it to finish");

            saidWaiting = true;
            continue;
        }

        if (output.terminal)
            output.progress (progressText (status, true));
        else if (juce::Time::getMillisecondCounter() - lastPlainLine >= (juce::uint32) plainLineEveryMs)
        {
            lastPlainLine = juce::Time::getMillisecondCounter();
            output.print (progressText (status, false));
        }
    }

    // A wait of -1 has no limit, so the snapshot below is taken after the thread has finished.
    downloader.waitForThreadToExit (-1);

    if (output.terminal)
        output.progress ({});

    return downloader.snapshot();
}

int runFetch (const FetchArguments& a, const FetchOutput& output, const std::function<bool()>& stopRequested)
{
    CommandLogger logger (a.verbose, output.print);

    // An existing output file is only checked, never handed to the downloader.
    if (a.output.existsAsFile())
        return checkExisting (a, output);

    DownloadJob job;
    job.productId = "ombrix";
    job.itemId = a.output.getFileName();
    job.label = a.output.getFileName();
    job.targetDir = a.output.getParentDirectory();
    job.fileName = a.output.getFileName();
    job.url = a.url;
    // When --size is not given, this stays 0, so completion falls back to the minBytes rule in
    // isCompleteOnDisk().
    job.sizeBytes = a.size;
    job.sha256 = a.sha256;

    const auto status = downloadWithProgress (job, output, stopRequested);

    // Success needs no failure and exactly one finished file; no failure with no finished file
    // means the download was stopped.
    if (! status.failed && status.filesDone == 1)
    {
        output.print ("ombrix: saved " + a.output.getFullPathName() + " (" +
                      juce::File::descriptionOfSizeInBytes (a.output.getSize()) + ")" +
                      (a.sha256.isNotEmpty() ? ", SHA-256 verified" : ""));
        return ombrixExit::ok;
    }

    if (! status.failed)
    {
        output.print ("ombrix: stopped; the partial file stays, run the same command again to resume");
        return ombrixExit::stopped;
    }

    output.print ("ombrix: " + status.lastError);
    return exitStatusFor (status.lastFailure);
}

int runOmbrix (const juce::StringArray& arguments, const FetchOutput& output,
               const std::function<bool()>& stopRequested)
{
    // A bare call prints the usage lines with a usage status, while asking for help explicitly
    // exits ok.
    if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help")
    {
        output.print (ombrixUsage());
        return arguments.isEmpty() ? ombrixExit::usage : ombrixExit::ok;
    }

    if (arguments[0] == "--version")
    {
        output.print ("ombrix " HUB_APPLICATION_VERSION);
        return ombrixExit::ok;
    }

    if (arguments[0] != "fetch")
    {
        output.print ("ombrix: unknown command " + arguments[0] + "\n" + ombrixUsage());
        return ombrixExit::usage;
    }

    juce::StringArray rest (arguments);
    // Drops the "fetch" word so the parser sees only its own arguments.
    rest.remove (0);
    const auto parsed = parseFetchArguments (rest, juce::File::getCurrentWorkingDirectory());

    if (! parsed.arguments.has_value())
    {
        output.print ("ombrix: " + parsed.error + "; " + usageLine);
        return ombrixExit::usage;
    }

    return runFetch (*parsed.arguments, output, stopRequested);
}
} // namespace hub
