/*
 * Tests the ombrix fetch command in two layers: parseFetchArguments and progressText are called
 * directly, and the built binary is run as a child process against the DownloadFixture's service,
 * with faults injected into it. runOmbrixBinary forks, points the child's stdout and stderr at a
 * pipe or a pseudo-terminal, and can cap file size with RLIMIT_FSIZE. It then polls the output
 * while waiting for the child and can send SIGINT once a condition holds. The OmbrixFetchTest
 * cases check the exit status, the printed lines and what stays on disk: the output file and its
 * ".part" partial.
 */
#include "downloads/DownloadFixture.h"
#include "downloads/FetchCommand.h"

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hub
{
using devservice::Fault;
using test::DownloadFixture;

TEST (FetchArguments, badArgumentsGiveOneClearProblem)
{
    const auto here = juce::File ("/tmp/work");
    // 64 hex digits, the shape --sha256 requires; it is passed in capitals below and expected back
    // in lower case, just as "HTTPS" is accepted.
    const auto digest = juce::String::repeatedString ("ab", 32);
    const struct
    {
        std::vector<const char*> words;
        const char* problem;
    } cases[] = {
        {{}, "no URL given"},
        {{"-o", "x.bin"}, "no URL given"},
        {{"http://h/x"}, "no output file given (-o FILE)"},
        {{"ftp://h/x", "-o", "x"}, "the URL must be an http:// or https:// address"},
        {{"/etc/passwd", "-o", "x"}, "the URL must be an http:// or https:// address"},
        {{"http://", "-o", "x"}, "the URL must be an http:// or https:// address"},
        {{"http://h/x", "http://h/y", "-o", "x"}, "more than one URL given"},
        {{"http://h/x", "-o"}, "-o needs a value"},
        {{"http://h/x", "-o", "x", "--sha256", "abc"}, "--sha256 needs 64 hexadecimal digits"},
        {{"http://h/x", "-o", "x", "--size", "-5"}, "--size needs a whole number of bytes above 0"},
        {{"http://h/x", "-o", "x", "--size", "12k"}, "--size needs a whole number of bytes above 0"},
        {{"http://h/x", "-o", "x", "--resume"}, "unknown option --resume"},
        {{"http://h/x", "-o", "/tmp/"}, "/tmp/ is a folder, not a file"},
    };

    for (const auto& c : cases)
    {
        juce::StringArray words;

        for (const auto* w : c.words)
            words.add (w);

        SCOPED_TRACE (words.joinIntoString (" "));
        const auto parsed = parseFetchArguments (words, here);
        EXPECT_FALSE (parsed.arguments.has_value());
        EXPECT_EQ (parsed.error, juce::String (c.problem));
    }

    const auto parsed = parseFetchArguments (
        {"HTTPS://h/x.bin", "-o", "out/x.bin", "--sha256", digest.toUpperCase(), "--size", "1234"}, here);
    ASSERT_TRUE (parsed.arguments.has_value()) << parsed.error;
    // A relative output is resolved against the folder passed as here, not against the process's
    // working folder.
    EXPECT_EQ (parsed.arguments->output, here.getChildFile ("out/x.bin"));
    EXPECT_EQ (parsed.arguments->sha256, digest);
    EXPECT_EQ (parsed.arguments->size, 1234);

    // A "~" the shell left alone is part of a name relative to the working folder, never the home folder.
    const struct
    {
        const char* typed;
        const char* expected;
    } outputs[] = {
        {"~x", "/tmp/work/~x"}, {"~/x", "/tmp/work/~/x"}, {"dir/~x", "/tmp/work/dir/~x"},
        {"../x", "/tmp/x"},     {"/srv/~x", "/srv/~x"},
    };

    for (const auto& o : outputs)
    {
        SCOPED_TRACE (o.typed);
        // The smallest valid command line; only the output varies between rows.
        const auto withOutput = parseFetchArguments ({"http://h/x", "-o", o.typed}, here);
        ASSERT_TRUE (withOutput.arguments.has_value()) << withOutput.error;
        // "../x" typed in /tmp/work comes out as /tmp/x, so the path is normalised, while absolute
        // paths stay as given.
        EXPECT_EQ (withOutput.arguments->output.getFullPathName(), juce::String (o.expected));
    }
}

// On a terminal the bar is 30 characters wide, so 50% fills 15 '#'; sizes are in MB of 1048576
// bytes, and the time left is shown as mm:ss. Without a total, the percentage, bar and time are
// left out, and a zero speed is shown as "--".
TEST (FetchProgress, barOnATerminalAndWordsElsewhere)
{
    ContentDownloader::Status s;
    s.busy = true;
    s.bytesDone = 5 * 1048576;
    s.totalBytes = 10 * 1048576;
    s.speed = 2.0 * 1048576;
    s.secondsLeft = 2;

    EXPECT_EQ (progressText (s, true),
               "[###############---------------]  50%  5.0 MB of 10.0 MB  2.0 MB/s  00:02 left");
    EXPECT_EQ (progressText (s, false), "50% 5.0 MB of 10.0 MB, 2.0 MB/s, 00:02 left");

    s.totalBytes = 0;
    s.speed = 0.0;
    // -1 means the time left is unknown.
    s.secondsLeft = -1;
    EXPECT_EQ (progressText (s, false), "5.0 MB, -- /s");
}

//==============================================================================
/** Runs the real `ombrix` binary and collects its exit status and everything it printed. */
struct OmbrixRun
{
    // Stays -1 when no pipe or terminal could be made, since the function then returns a default
    // run.
    int exitStatus = -1;
    // stdout and stderr arrive interleaved through one descriptor and are trimmed at the end.
    juce::String output;
};

// A fileSizeLimit of 0 or less sets no limit. interruptWhen is polled on every pass, and SIGINT is
// sent at most once. onTerminal makes the tool write to a pseudo-terminal instead of a pipe.
OmbrixRun runOmbrixBinary (const juce::StringArray& arguments, long fileSizeLimit = -1,
                           std::function<bool()> interruptWhen = nullptr, bool onTerminal = false)
{
    // pipeEnds[0] is what the test reads, pipeEnds[1] what the tool writes to: a pipe, or a terminal.
    int pipeEnds[2];

    // openpty puts the master in pipeEnds[0] and the slave in pipeEnds[1]; with pipe2, O_CLOEXEC
    // closes the original ends in the child on exec, while the dup2 copies on stdout and stderr
    // stay open.
    if (onTerminal ? openpty (&pipeEnds[0], &pipeEnds[1], nullptr, nullptr, nullptr) != 0
                   : pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    std::vector<std::string> words{HUB_OMBRIX_BINARY};

    for (const auto& a : arguments)
        words.push_back (a.toStdString());

    // These pointers point into the strings in words, which must stay alive until execv; both live
    // in this frame.
    std::vector<char*> argv;

    for (auto& w : words)
        argv.push_back (w.data());

    argv.push_back (nullptr);
    const auto child = fork();

    if (child == 0)
    {
        // Both streams go to the same end, so their lines arrive in the order the tool wrote them.
        dup2 (pipeEnds[1], STDOUT_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        close (pipeEnds[0]);

        if (fileSizeLimit > 0)
        {
            const rlimit limit{(rlim_t) fileSizeLimit, (rlim_t) fileSizeLimit};
            // The soft and hard limits are equal and are set in the child only, so the test
            // process keeps its own limit.
            setrlimit (RLIMIT_FSIZE, &limit);
        }

        execv (argv[0], argv.data());
        // This line is reached only if execv failed; _exit with 127 ends the child without running
        // the parent's copied exit handlers.
        _exit (127);
    }

    // The parent closes its copy of the write end, so reads reach end of file once the child has
    // gone.
    close (pipeEnds[1]);
    // Non-blocking reads let the loop poll interruptWhen and waitpid between reads instead of
    // waiting on the child's next write.
    fcntl (pipeEnds[0], F_SETFL, O_NONBLOCK);
    OmbrixRun run;
    std::string text;
    bool interrupted = false;
    int status = 0;

    for (;;)
    {
        char buffer[4096];
        const auto got = read (pipeEnds[0], buffer, sizeof (buffer));

        if (got > 0)
            text.append (buffer, (size_t) got);

        if (! interrupted && interruptWhen != nullptr && interruptWhen())
        {
            interrupted = true;
            kill (child, SIGINT);
        }

        // The loop ends only after a read found nothing and the child has been reaped; while data
        // flows it keeps reading.
        if (got <= 0 && waitpid (child, &status, WNOHANG) == child)
            break;

        if (got <= 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // Drains output still buffered after the child exited.
    for (char buffer[4096];;)
    {
        const auto got = read (pipeEnds[0], buffer, sizeof (buffer));

        // On a pseudo-terminal, reading after the child's side has closed can fail rather than
        // return 0, so any result of 0 or less ends the drain.
        if (got <= 0)
            break;

        text.append (buffer, (size_t) got);
    }

    close (pipeEnds[0]);
    // A death by signal is reported shell-style as 128 plus the signal number, so SIGINT would
    // give 130.
    run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.output = juce::String (text).trim();
    return run;
}

struct OmbrixFetchTest : DownloadFixture
{
    // The output path in the fixture's target folder; its partial is the same path plus ".part".
    juce::File out() const { return target.path().getChildFile ("got.bin"); }
};

TEST_F (OmbrixFetchTest, exitStatusesTellTheOutcomesApart)
{
    publish ("file.bin", 1500000);
    const auto url = service.fileUrl (areaName + "/file.bin");
    const auto path = out().getFullPathName();
    const auto digest = digestOf ("file.bin");
    const auto wrong = juce::String::repeatedString ("0", 64);

    const struct
    {
        const char* name;
        juce::StringArray arguments;
        std::optional<Fault> fault;
        int exitStatus;
        const char* lastLine;
        bool fileAfter;
        bool keepPartial = false;
    } cases[] = {
        {"bad arguments",
         {"fetch", url},
         {},
         2,
         "ombrix: no output file given (-o FILE); usage: ombrix fetch URL -o FILE [--sha256 HEX] [--size N] "
         "[--verbose]",
         false},
        {"unknown command", {"get", url}, {}, 2, nullptr, false},
        {"unreachable",
         {"fetch", deadAddress() + "/x.bin", "-o", path},
         {},
         3,
         "ombrix: Couldn't reach the download server. Check your connection.",
         false},
        {"digest mismatch",
         {"fetch", url, "-o", path, "--sha256", wrong},
         {},
         4,
         "ombrix: Downloaded file failed its integrity check. Retry to download again.",
         false},
        {"size mismatch", {"fetch", url, "-o", path, "--size", "1499999"}, {}, 4, nullptr, false},
        {"server error",
         {"fetch", url, "-o", path},
         Fault::statusWithHtml (502),
         5,
         "ombrix: Download failed (server said 502).",
         false},
        {"connection cut",
         {"fetch", url, "-o", path},
         Fault::dropAfter (400000),
         6,
         "ombrix: Download interrupted. Check your connection.",
         false},
        {"resumed and verified",
         {"fetch", url, "-o", path, "--sha256", digest, "--size", "1500000", "--verbose"},
         {},
         0,
         nullptr,
         true,
         true},
        {"already complete", {"fetch", url, "-o", path, "--sha256", digest}, {}, 0, nullptr, true},
        {"already there unchecked", {"fetch", url, "-o", path}, {}, 2, nullptr, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Apart from the resume row, each row starts with no partial.
        if (! c.keepPartial)
            juce::File (path + ".part").deleteFile();

        if (c.fault.has_value())
            service.injectFault (pathOf ("file.bin"), *c.fault);

        const auto run = runOmbrixBinary (c.arguments);
        // Faults are cleared after each run, so no row's fault reaches the next one.
        service.clearFaults();

        EXPECT_EQ (run.exitStatus, c.exitStatus) << run.output;

        if (c.lastLine != nullptr)
        {
            EXPECT_EQ (juce::StringArray::fromLines (run.output).strings.getLast(),
                       juce::String (c.lastLine));
        }

        EXPECT_EQ (out().existsAsFile(), c.fileAfter);

        // Every failure must print something.
        if (c.exitStatus != 0)
        {
            EXPECT_FALSE (run.output.isEmpty());
        }
    }

    // The cut transfer left a partial file that the verified run continued.
    EXPECT_EQ (contentOf (out()), contents["file.bin"]);
    // A verified completion removes the partial.
    EXPECT_FALSE (juce::File (path + ".part").exists());
}

TEST_F (OmbrixFetchTest, aNameBeginningWithATildeIsSavedWhereTheCommandSays)
{
    publish ("file.bin", 200000);
    const auto url = service.fileUrl (areaName + "/file.bin");
    // Built as text: getChildFile would read the "~" as a path of its own.
    const juce::File saved (target.path().getFullPathName() + "/~x");
    // If the tool read "~" as the home folder or as a working-folder name, a stray file or partial
    // would appear at this path.
    const juce::File strayInWorkingFolder (juce::File::getCurrentWorkingDirectory().getFullPathName() +
                                           "/~x");

    const auto run = runOmbrixBinary ({"fetch", url, "-o", saved.getFullPathName()});

    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("ombrix: saved " + saved.getFullPathName())) << run.output;
    EXPECT_EQ (contentOf (saved), contents["file.bin"]);
    EXPECT_FALSE (strayInWorkingFolder.exists());
    EXPECT_FALSE (juce::File (strayInWorkingFolder.getFullPathName() + ".part").exists());
}

TEST_F (OmbrixFetchTest, resumesAPartialFileAndSaysSo)
{
    publish ("file.bin", 900000);
    const auto url = service.fileUrl (areaName + "/file.bin");
    // A partial holding the first 300000 published bytes, which the tool must continue rather than
    // replace.
    juce::File (out().getFullPathName() + ".part").replaceWithData (contents["file.bin"].getData(), 300000);

    const auto run = runOmbrixBinary ({"fetch", url, "-o", out().getFullPathName(), "--verbose"});

    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("[Content] got.bin resuming at " +
                                      juce::File::descriptionOfSizeInBytes (300000) + " (http 206)"))
        << run.output;
    // 900000 bytes divided by 1024 gives 878.9 KB.
    EXPECT_TRUE (run.output.contains ("ombrix: saved " + out().getFullPathName() + " (878.9 KB)"));
    EXPECT_EQ (contentOf (out()), contents["file.bin"]);
}

TEST_F (OmbrixFetchTest, showsAProgressBarOnATerminalAndPlainLinesElsewhere)
{
    publish ("file.bin", 1500000);
    // The slowed transfer lasts long enough for progress to be drawn before it completes.
    service.injectFault (pathOf ("file.bin"), Fault::slow (1000000), 0);
    const auto url = service.fileUrl (areaName + "/file.bin");

    const auto onTerminal =
        runOmbrixBinary ({"fetch", url, "-o", out().getFullPathName()}, -1, nullptr, true);

    EXPECT_EQ (onTerminal.exitStatus, 0) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains ("\r[###")) << onTerminal.output;
    // 1500000 bytes are about 1.43 MB of 1048576 bytes, shown as 1.4 MB.
    EXPECT_TRUE (onTerminal.output.contains (" of 1.4 MB  ")) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.contains (" left")) << onTerminal.output;
    EXPECT_TRUE (onTerminal.output.endsWith ("ombrix: saved " + out().getFullPathName() + " (1.4 MB)"));

    // Elsewhere (a log, a pipe) nothing is redrawn: whole lines only.
    out().deleteFile();
    service.clearFaults();
    const auto inPipe = runOmbrixBinary ({"fetch", url, "-o", out().getFullPathName()});
    EXPECT_EQ (inPipe.exitStatus, 0);
    EXPECT_FALSE (inPipe.output.containsChar ('\r'));
    // In a pipe, the only output is the final saved line.
    EXPECT_EQ (inPipe.output, "ombrix: saved " + out().getFullPathName() + " (1.4 MB)");
}

TEST_F (OmbrixFetchTest, aBodyPastTheGivenSizeIsStoppedWithTheMismatchStatus)
{
    const struct
    {
        const char* name;
        juce::int64 published;
        std::optional<Fault> fault;
    } cases[] = {
        {"a body without end", 1000, Fault::runawayBody (16 << 20)},
        {"a declared length past the size", 2000, {}},
    };

    // Both rows pass --size 1000: one sends a body without end, the other a 2000-byte file whose
    // declared length is already past the size. Each must stop with status 4 and leave neither a
    // file nor a partial.
    const auto partial = juce::File (out().getFullPathName() + ".part");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        publish ("file.bin", c.published);

        if (c.fault.has_value())
            service.injectFault (pathOf ("file.bin"), *c.fault);

        // The file-size limit stands in for a full disk: a fetch that did not stop would end there.
        const auto run = runOmbrixBinary ({"fetch", service.fileUrl (areaName + "/file.bin"), "-o",
                                           out().getFullPathName(), "--size", "1000"},
                                          4 << 20);

        EXPECT_EQ (run.exitStatus, 4) << run.output;
        EXPECT_EQ (run.output, "ombrix: Download larger than expected (more than 1000 bytes).");
        EXPECT_FALSE (out().exists());
        EXPECT_FALSE (partial.exists());
        service.clearFaults();
    }
}

TEST_F (OmbrixFetchTest, aFileWhoseLengthChangedOnAServerWithoutValidatorsIsFetchedWhole)
{
    // The first answer said 1000 bytes and broke at 500; the file now has 2000, and nothing names versions.
    publish ("file.bin", 1000);
    const auto url = service.fileUrl (areaName + "/file.bin");
    // withoutValidators leaves the server with no means of naming versions, so a resume can only
    // compare lengths.
    service.injectFault (pathOf ("file.bin"), Fault::dropAfter (500).withoutValidators());
    const auto broken = runOmbrixBinary ({"fetch", url, "-o", out().getFullPathName()});
    // Status 6 is the interruption status, and it leaves a 500-byte partial.
    ASSERT_EQ (broken.exitStatus, 6) << broken.output;

    service.injectFault (pathOf ("file.bin"), Fault::resized (2000).withoutValidators(), 0);
    const auto run = runOmbrixBinary ({"fetch", url, "-o", out().getFullPathName(), "--verbose"});

    EXPECT_EQ (run.exitStatus, 0) << run.output;
    EXPECT_EQ (contentOf (out()), resizedVersionOf ("file.bin", 2000));
    EXPECT_TRUE (run.output.contains ("[Content] got.bin: the server now says 2000 bytes for the file, our "
                                      ".part began with 1000 bytes - restarting from zero"))
        << run.output;
    EXPECT_TRUE (run.output.endsWith ("ombrix: saved " + out().getFullPathName() + " (2.0 KB)"))
        << run.output;
    // The restart from zero replaced the partial, and finishing removed it.
    EXPECT_FALSE (juce::File (out().getFullPathName() + ".part").exists());
}

TEST_F (OmbrixFetchTest, aFileSizeLimitGivesTheDiskWriteError)
{
    publish ("file.bin", 3 * 1048576);
    const auto run = runOmbrixBinary (
        {"fetch", service.fileUrl (areaName + "/file.bin"), "-o", out().getFullPathName()}, 1048577);

    EXPECT_EQ (run.exitStatus, 1) << run.output;
    EXPECT_EQ (run.output, "ombrix: Disk write failed (out of space?).");
    // A failed write leaves no output file behind.
    EXPECT_FALSE (out().exists());
}

TEST_F (OmbrixFetchTest, ctrlCStopsAndKeepsThePartialForTheNextRun)
{
    publish ("file.bin", 2000000);
    // The slowed transfer keeps the download going while the partial grows, so the interrupt comes
    // mid-transfer.
    service.injectFault (pathOf ("file.bin"), Fault::slow (200000), 0);
    const auto partial = juce::File (out().getFullPathName() + ".part");

    const auto run =
        runOmbrixBinary ({"fetch", service.fileUrl (areaName + "/file.bin"), "-o", out().getFullPathName()},
                         -1, [&partial] { return partial.getSize() > 0; });

    // 130 is 128 plus SIGINT's number, which is also what runOmbrixBinary reports for a death by
    // that signal.
    EXPECT_EQ (run.exitStatus, 130) << run.output;
    EXPECT_TRUE (run.output.endsWith (
        "ombrix: stopped; the partial file stays, run the same command again to resume"));
    EXPECT_GT (partial.getSize(), 0);
    EXPECT_FALSE (out().exists());
}
} // namespace hub
