/*
 * Checks the zip commands, list and get. runZipCommand is called in process with captured streams,
 * and the ombrix binary is run in a child process. Archives come from local files, from a local
 * test service with injected faults, and from an nginx server serving archives made by other
 * tools. Each failure kind must give its own exit status and a single English line on stderr. No
 * file may be left behind after a failure. A large member must be written out without the
 * process's peak memory growing with the member's size.
 */
#include "samples/ZipCommands.h"

#include "samples/ZipFixtures.h"
#include "support/LocalService.h"

#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hub::samples
{
using namespace ziptest;
namespace
{
// One command's exit status and the text it wrote to its output and error streams.
struct Run
{
    int status;
    std::string out, err;
};

// Runs the command in this process, writing into string streams, so nothing is spawned.
Run zipCommand (const juce::StringArray& args)
{
    std::ostringstream out, err;
    const auto status = runZipCommand (args, out, err);
    return {status, out.str(), err.str()};
}

std::string contentsOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** Runs a program from a fixed argument list (never a shell) and waits; true when it exited with 0. */
bool runProgram (const juce::StringArray& argv, const juce::File& workingFolder)
{
    // A child inherits the working directory when it starts, so the directory is switched only
    // around start and restored straight after, whether or not the start worked.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workingFolder.setAsCurrentWorkingDirectory();
    juce::ChildProcess process;
    const auto started =
        process.start (argv, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    previous.setAsCurrentWorkingDirectory();

    if (! started)
        return false;

    // All output is read before waiting, so a child that fills its pipe is not left blocked. The
    // output is also shown when the run fails.
    const auto output = process.readAllProcessOutput();
    const auto ok = process.waitForProcessToFinish (60000) && process.getExitCode() == 0;

    if (! ok)
        ADD_FAILURE() << argv.joinIntoString (" ") << ": " << output;

    return ok;
}

// The fixed seed makes the bytes the same on every run, and random bytes hardly deflate at all.
std::string noise (size_t n)
{
    std::string bytes (n, '\0');
    juce::Random random (9);

    for (auto& c : bytes)
        c = (char) random.nextInt (256);

    return bytes;
}

// Binding to port 0 lets the system choose a free port. The socket closes on return, leaving that
// port unused for nginx.
int freePort()
{
    juce::StreamingSocket socket;
    socket.createListener (0, "127.0.0.1");
    return socket.getBoundPort();
}

/** Debian's nginx on a free loopback port, serving one folder, with a configuration of its own. */
class Nginx final
{
public:
    explicit Nginx (const juce::File& root)
    {
        port = freePort();
        const auto prefix = folder.path();
        prefix.getChildFile ("logs").createDirectory();
        const auto config = prefix.getChildFile ("nginx.conf");
        juce::String text;
        // The user directive is written only when this process runs as root.
        text << (geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\n"
             << "error_log " << prefix.getChildFile ("logs/error.log").getFullPathName() << ";\n"
             << "pid " << prefix.getChildFile ("nginx.pid").getFullPathName() << ";\n"
             << "events { worker_connections 64; }\n"
             << "http {\n  access_log off;\n"
             << "  client_body_temp_path " << prefix.getFullPathName() << "/body;\n"
             << "  proxy_temp_path " << prefix.getFullPathName() << "/proxy;\n"
             << "  fastcgi_temp_path " << prefix.getFullPathName() << "/fastcgi;\n"
             << "  uwsgi_temp_path " << prefix.getFullPathName() << "/uwsgi;\n"
             << "  scgi_temp_path " << prefix.getFullPathName() << "/scgi;\n"
             << "  server {\n    listen 127.0.0.1:" << port << ";\n"
             << "    root " << root.getFullPathName() << ";\n  }\n}\n";
        config.replaceWithText (text);
        // With daemon off and master_process off, nginx stays as this single child, so killing the
        // process stops the server.
        started = process.start (juce::StringArray{"/usr/sbin/nginx", "-p", prefix.getFullPathName(), "-c",
                                                   config.getFullPathName(), "-g",
                                                   "daemon off; master_process off;"},
                                 0);

        // Up to 200 tries, each a connect with a 100 ms limit followed by a 20 ms sleep. The
        // constructor returns as soon as nginx accepts.
        for (int i = 0; started && i < 200; ++i)
        {
            juce::StreamingSocket probe;

            if (probe.connect ("127.0.0.1", port, 100))
                return;

            juce::Thread::sleep (20);
        }

        // Reached when nginx never accepted a connection, or never started. Tests check started
        // before using the server.
        started = false;
    }

    ~Nginx()
    {
        process.kill();
        process.waitForProcessToFinish (5000);
    }

    juce::String url (const juce::String& name) const
    {
        return "http://127.0.0.1:" + juce::String (port) + "/" + name;
    }

    bool started = false;

private:
    hub::test::TemporaryFolder folder;
    juce::ChildProcess process;
    int port = 0;
};
/** What a run of the `ombrix` binary printed and its peak resident memory (VmHWM, KiB). */
struct MeasuredRun
{
    int status = -1;
    std::string output;
    juce::int64 peakKiB = 0;
};

/** The field of /proc/<pid>/status, in KiB; 0 when the process is gone or has not yet become `ombrix`. */
juce::int64 peakOfOmbrix (pid_t pid)
{
    // The comm file holds the process's short name, which becomes ombrix only once execv has run.
    const auto proc = juce::File ("/proc/" + juce::String (pid));

    // Until the exec, the child is a copy of this process and its peak is ours.
    if (proc.getChildFile ("comm").loadFileAsString().trim() != "ombrix")
        return 0;

    // A line reads like "VmHWM:   12345 kB", and the number after the colon is taken as KiB.
    for (const auto& line : juce::StringArray::fromLines (proc.getChildFile ("status").loadFileAsString()))
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return 0;
}

/** Runs `ombrix` with the arguments, reading its peak memory until it exits. The peak only ever grows, so
    the last reading before the exit is the run's peak (or, read a moment early, just under it). */
MeasuredRun runOmbrixMeasuringPeak (const juce::StringArray& arguments)
{
    int pipeEnds[2];

    // O_CLOEXEC closes both original pipe ends in the child at exec. The dup2 copies on stdout and
    // stderr stay open because dup2 does not carry the flag.
    if (pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return {};

    // The binary's path is both argv[0] and the file execv runs. The argument vector is built
    // before the fork, so the child only calls dup2, execv and _exit.
    std::vector<std::string> words{HUB_OMBRIX_BINARY};

    for (const auto& a : arguments)
        words.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& w : words)
        argv.push_back (w.data());

    argv.push_back (nullptr);
    const auto child = fork();

    if (child == 0)
    {
        dup2 (pipeEnds[1], STDOUT_FILENO);
        dup2 (pipeEnds[1], STDERR_FILENO);
        execv (argv[0], argv.data());
        // Reached only if execv fails. The status 127 then shows in the run's status.
        _exit (127);
    }

    // The parent closes its write end so that reads see end of file once the child is gone.
    close (pipeEnds[1]);
    // Non-blocking reads let the loop keep sampling memory while the child writes nothing.
    fcntl (pipeEnds[0], F_SETFL, O_NONBLOCK);
    MeasuredRun run;
    int status = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 240000; // a guard against a hang only

    for (;;)
    {
        // The peak is sampled about once a millisecond and only ever raised.
        run.peakKiB = juce::jmax (run.peakKiB, peakOfOmbrix (child));
        char buffer[4096];

        for (ssize_t got; (got = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
            run.output.append (buffer, (size_t) got);

        // WNOHANG makes waitpid return at once. The loop ends only when the child has been reaped.
        if (waitpid (child, &status, WNOHANG) == child)
            break;

        // After 240 s the child is killed, and the next waitpid reaps it.
        if (juce::Time::getMillisecondCounter() > deadline)
            kill (child, SIGKILL);

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    // Output written just before the exit may still sit in the pipe, so it is drained until end of
    // file.
    for (char buffer[4096];;)
    {
        const auto got = read (pipeEnds[0], buffer, sizeof (buffer));

        if (got <= 0)
            break;

        run.output.append (buffer, (size_t) got);
    }

    close (pipeEnds[0]);
    // A child killed by a signal is reported as 128 plus the signal number.
    run.status = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    return run;
}
} // namespace

TEST (ZipCommands, listAndGetFromFilesWithTheirExitStatuses)
{
    hub::test::TemporaryFolder folder;
    const auto kick = someAudio (20000);
    // A 20000-byte deflated member in a folder and a five-byte stored text member.
    const auto bytes = zipOf ({member ("Kit/Kick.wav", kick), member ("notes.txt", "hello", false)});
    const auto archive = folder.path().getChildFile ("pack.zip");
    ASSERT_TRUE (archive.replaceWithData (bytes.data(), bytes.size()));
    const auto out = folder.path().getChildFile ("kick.wav");

    auto run = zipCommand ({"list", archive.getFullPathName()});
    EXPECT_EQ (run.status, 0) << run.err;
    EXPECT_NE (run.out.find ("20000\t"), std::string::npos);
    EXPECT_NE (run.out.find ("\tdeflate\t"), std::string::npos);
    // The columns are size, compressed size, method, CRC and name. A stored member's two sizes are
    // equal.
    EXPECT_NE (run.out.find ("5\t5\tstored\t3610a686\tnotes.txt\n"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("2 members\n"), std::string::npos);

    run = zipCommand ({"get", archive.getFullPathName(), "Kit/Kick.wav", "-o", out.getFullPathName()});
    EXPECT_EQ (run.status, 0) << run.err;
    EXPECT_EQ (contentsOf (out), kick);

    auto broken = bytes;
    // The first central directory header (PK\1\2) has its CRC-32 at offset 16. Overwriting it
    // makes the member's check fail.
    put32 (broken, findSignature (broken, 1, 2, 0) + 16, 0x1234u);
    const auto corrupt = folder.path().getChildFile ("corrupt.zip");
    ASSERT_TRUE (corrupt.replaceWithData (broken.data(), broken.size()));
    const auto notZip = folder.path().getChildFile ("not.zip");
    ASSERT_TRUE (notZip.replaceWithText (juce::String::repeatedString ("not a zip ", 10)));

    // Statuses: 2 for usage, a missing archive or a missing member (names match case-sensitively),
    // 4 for a damaged archive, 1 when the output cannot be written.
    const struct
    {
        juce::StringArray args;
        int status;
        const char* error;
    } cases[] = {
        {{}, 2, "usage:"},
        {{"list"}, 2, "usage:"},
        {{"get", archive.getFullPathName(), "Kit/Kick.wav"}, 2, "usage:"},
        {{"unpack", archive.getFullPathName()}, 2, "usage:"},
        {{"list", folder.path().getChildFile ("missing.zip").getFullPathName()},
         2,
         "The pack's archive could not be opened."},
        {{"get", archive.getFullPathName(), "kit/kick.wav", "-o", out.getFullPathName()},
         2,
         "no such member"},
        {{"list", notZip.getFullPathName()}, 4, "The pack's archive is damaged"},
        {{"get", corrupt.getFullPathName(), "Kit/Kick.wav", "-o",
          folder.path().getChildFile ("bad.wav").getFullPathName()},
         4,
         "The pack's archive is damaged"},
        {{"get", archive.getFullPathName(), "notes.txt", "-o",
          folder.path().getChildFile ("no/such/dir/x").getFullPathName()},
         1,
         "could not be written"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        run = zipCommand (c.args);
        EXPECT_EQ (run.status, c.status);
        EXPECT_NE (run.err.find (c.error), std::string::npos) << run.err;
        // Each error must be exactly one line.
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1); // one line
        // In English: the reader's own words are for the log.
        for (const auto* word : {"arsiv", "bayt", "okunamadi", "imzasi", "uyusmadi"})
            EXPECT_EQ (run.err.find (word), std::string::npos) << run.err;
    }

    // A failed get leaves no file behind.
    EXPECT_FALSE (folder.path().getChildFile ("bad.wav").exists());
    // The pattern ".*" matches names that begin with a dot, so no hidden temporary file may be
    // left either.
    EXPECT_EQ (folder.path().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
}

class ZipCommandsService : public hub::test::LocalServiceTest
{
};

TEST_F (ZipCommandsService, remoteFailuresHaveTheirOwnStatuses)
{
    // The test service serves this pack, and the member below is read from it.
    const auto url = service.fileUrl ("packs/drum-forge.zip");
    hub::test::TemporaryFolder folder;
    const auto out = folder.path().getChildFile ("k.wav").getFullPathName();
    const juce::String member = "Drum Forge/Loops/Drum Loop 90 Am.wav";

    auto run = zipCommand ({"get", url, member, "-o", out});
    // The plain get must work first, so that each failure below comes from its fault alone.
    ASSERT_EQ (run.status, 0) << run.err;

    const struct
    {
        const char* what;
        std::function<void()> arrange;
        juce::String url;
        int status;
    } cases[] = {
        {"nobody listening", [] {}, deadAddress() + "/x.zip", 3},
        {"a 404", [] {}, service.fileUrl ("packs/none.zip"), 5},
        {"Range ignored",
         [this] { service.injectFault ("/files/packs", devservice::Fault::rangeIgnored(), 0); }, url, 5},
        {"cut short",
         [this] { service.injectFault ("/files/packs", devservice::Fault::dropAfter (1000), 0); }, url, 6},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        run = zipCommand ({"get", c.url, member, "-o", out});
        EXPECT_EQ (run.status, c.status) << run.err;
        // Faults are cleared after each case, so the next case starts against a well-behaved
        // service.
        service.clearFaults();
    }
}

/** A member of 128 MiB that deflates to about 130 KB goes to the file in pieces: `ombrix zip get` needs no
    more memory for it than for a member of six bytes. A member that inflates past the size its archive
    declares is refused as soon as it does, in as little memory, and leaves no file behind. */
TEST_F (ZipCommandsService, membersInflateToTheFileInFlatMemory)
{
    // 128 << 20 is 134217728 bytes. 32 << 10 KiB is 32 MiB, a quarter of the member.
    constexpr juce::int64 memberBytes = (juce::int64) 128 << 20;
    constexpr juce::int64 allowedGrowthKiB = 32 << 10;
    hub::test::TemporaryFolder folder;
    std::vector<juce::File> served;

    // Each archive gets a fresh name in the service's files folder and is recorded so that it can
    // be deleted at the end.
    const auto serve = [&] (const std::string& bytes)
    {
        const auto name = "bomb-" + juce::Uuid().toDashedString() + ".zip";
        served.push_back (service.dataFolder().getChildFile ("files").getChildFile (name));
        EXPECT_TRUE (served.back().replaceWithData (bytes.data(), bytes.size()));
        return service.fileUrl (name);
    };

    const auto honest = serve (bombArchive (memberBytes));
    // This archive declares the member as 1 MiB (1 << 20) while it inflates to the full 128 MiB.
    const auto lying = serve (bombArchive (memberBytes, 1 << 20));
    const auto small = folder.path().getChildFile ("small.txt");
    // Taking the six-byte small.txt from the same archive gives the baseline peak that every case
    // is compared against.
    const auto baseline =
        runOmbrixMeasuringPeak ({"zip", "get", honest, "small.txt", "-o", small.getFullPathName()});
    ASSERT_EQ (baseline.status, 0) << baseline.output;
    ASSERT_EQ (small.getSize(), 6);
    // A zero peak would mean the sampling never saw the process as ombrix, which would make the
    // comparison meaningless.
    ASSERT_GT (baseline.peakKiB, 0);

    const struct
    {
        const char* what;
        juce::String url;
        int status;
        const char* output;
        juce::int64 fileBytes; ///< -1: no file
    } cases[] = {
        {"a member of 128 MiB", honest, 0, "134217728 bytes written to ", memberBytes},
        // Stopped in the first 64 KiB past its size (the reader's own test reads where), said in English.
        {"a member that says 1 MiB and inflates to 128 MiB", lying, 4,
         "zeros.bin: The pack's archive is damaged, so this sample cannot be taken out of it.", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = folder.path().getChildFile ("zeros.bin");
        const auto run =
            runOmbrixMeasuringPeak ({"zip", "get", c.url, "zeros.bin", "-o", out.getFullPathName()});
        EXPECT_EQ (run.status, c.status) << run.output;
        EXPECT_NE (run.output.find (c.output), std::string::npos) << run.output;
        // The growth over the baseline must stay under 32 MiB, so the member cannot have been held
        // whole in memory.
        EXPECT_LT (run.peakKiB - baseline.peakKiB, allowedGrowthKiB)
            << "peak " << run.peakKiB << " KiB against " << baseline.peakKiB << " KiB for six bytes";
        // -1 stands for no file, and the lying member must leave none.
        EXPECT_EQ (out.existsAsFile() ? out.getSize() : -1, c.fileBytes);
        EXPECT_EQ (folder.path().findChildFiles (juce::File::findFiles, false, ".*").size(), 0);
        // The output is removed so that the next case starts with no file there.
        out.deleteFile();
    }

    for (const auto& file : served)
        file.deleteFile();
}

/** Archives written by Info-ZIP's zip, Python's zipfile and 7-Zip, served by nginx, read back byte for byte.
 */
TEST (ZipCommandsOtherTools, archivesOfOtherToolsFromNginx)
{
    // Each tool this test needs is checked, and the test is skipped when any one is missing.
    for (const auto* tool : {"/usr/bin/zip", "/usr/bin/python3", "/usr/bin/7z", "/usr/sbin/nginx"})
        if (! juce::File (tool).existsAsFile())
            GTEST_SKIP() << tool << " is missing (scripts/setup installs it)";

    hub::test::TemporaryFolder folder;
    const auto source = folder.path().getChildFile ("source");
    const auto served = folder.path().getChildFile ("served");
    ASSERT_TRUE (source.getChildFile ("Loops").createDirectory().wasOk());
    ASSERT_TRUE (served.createDirectory().wasOk());

    // A deflatable 300000-byte file, a name with a non-ASCII letter, incompressible noise and an
    // empty file. The std::map keeps them sorted by name.
    const std::map<juce::String, std::string> files{
        {"Loops/Drum Loop 120.wav", someAudio (300000, 7)},
        {"Loops/Café 90.wav", someAudio (40000, 8)},
        {"noise.bin", noise (70000)},
        {"empty.txt", ""},
    };

    for (const auto& [name, bytes] : files)
    {
        // replaceWithData deletes the file for no bytes.
        ASSERT_TRUE (bytes.empty() ? source.getChildFile (name).create().wasOk()
                                   : source.getChildFile (name).replaceWithData (bytes.data(), bytes.size()));
    }

    juce::StringArray names;
    for (const auto& [name, bytes] : files)
        names.add (name);

    const auto withNames = [&] (juce::StringArray argv)
    {
        argv.addArray (names);
        return argv;
    };

    // Info-ZIP's -X leaves extra file attributes out of the archive. 7-Zip writes a zip at its
    // strongest level (-mx=9).
    ASSERT_TRUE (runProgram (
        withNames ({"/usr/bin/zip", "-q", "-X", served.getChildFile ("infozip.zip").getFullPathName()}),
        source));
    ASSERT_TRUE (runProgram (withNames ({"/usr/bin/7z", "a", "-bd", "-tzip", "-mx=9",
                                         served.getChildFile ("sevenzip.zip").getFullPathName()}),
                             source));
    // The script stores every odd-indexed file and deflates the others with force_zip64, so one
    // archive mixes both methods with zip64 records.
    const auto script = "import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                        "    for i, n in enumerate(sys.argv[2:]):\n"
                        "        data = open(n, 'rb').read()\n"
                        "        if i % 2:\n"
                        "            z.write(n, n, zipfile.ZIP_STORED)\n"
                        "        else:\n"
                        "            with z.open(n, 'w', force_zip64=True) as f: f.write(data)\n";
    ASSERT_TRUE (runProgram (
        withNames ({"/usr/bin/python3", "-c", script, served.getChildFile ("python.zip").getFullPathName()}),
        source));

    // nginx's workers must be able to read the files.
    for (auto f = served; f != folder.path().getParentDirectory(); f = f.getParentDirectory())
        chmod (f.getFullPathName().toRawUTF8(), 0755);

    for (const auto& archive : served.findChildFiles (juce::File::findFiles, false, "*.zip"))
        chmod (archive.getFullPathName().toRawUTF8(), 0644);

    Nginx nginx (served);
    ASSERT_TRUE (nginx.started);

    // Every archive must list four members and give back each file's exact bytes, the empty one
    // included.
    for (const auto* archive : {"infozip.zip", "sevenzip.zip", "python.zip"})
    {
        SCOPED_TRACE (archive);
        auto run = zipCommand ({"list", nginx.url (archive)});
        ASSERT_EQ (run.status, 0) << run.err;
        EXPECT_NE (run.out.find ("4 members\n"), std::string::npos) << run.out;

        for (const auto& [name, bytes] : files)
        {
            SCOPED_TRACE (name);
            const auto out = folder.path().getChildFile ("out.bin");
            run = zipCommand ({"get", nginx.url (archive), name, "-o", out.getFullPathName()});
            ASSERT_EQ (run.status, 0) << run.err;
            EXPECT_EQ (contentsOf (out), bytes);
        }
    }
}
} // namespace hub::samples
