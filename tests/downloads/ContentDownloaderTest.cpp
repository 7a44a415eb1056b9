/*
 * Tests the content downloader and its helpers: the speed meter, file-name screening, and the
 * origin text kept beside a .part file. The rest are whole batches run through the download
 * fixture against the local service. Each batch test publishes files and injects faults such as
 * dropped connections, ignored ranges, changed or resized files, runaway bodies, delays and
 * slowness. It then checks the final file, the .part and its validator file, the service's request
 * counts and headers, the log lines, and the events posted. Cases in a loop each publish under
 * their own name, so request counts start from zero.
 */
#include "downloads/ContentDownloader.h"
#include "downloads/DownloadFixture.h"
#include "downloads/DownloadMeter.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hub
{
using devservice::Fault;
using test::DownloadFixture;

namespace
{
// User-facing texts that the tests compare whole. Any change in the downloader's wording has to be
// made here too.
const juce::String unreachable = "Couldn't reach the download server. Check your connection.";
const juce::String interrupted = "Download interrupted. Check your connection.";
const juce::String diskFailed = "Disk write failed (out of space?).";
const juce::String integrity = "Downloaded file failed its integrity check. Retry to download again.";
} // namespace

//==============================================================================
TEST (DownloadMeter, measuresAtMostEveryHalfSecondAndSmoothsTheSpeed)
{
    DownloadMeter meter;
    // The times are in milliseconds and the bytes are counted from the start. Each update gives
    // the time, the bytes so far and the expected total.
    meter.begin (1000, 0);

    EXPECT_FALSE (meter.update (1499, 400, 10000)); // too soon: nothing measured
    EXPECT_EQ (meter.speed(), 0.0);
    EXPECT_EQ (meter.secondsLeft(), -1);

    ASSERT_TRUE (meter.update (1500, 500, 10000)); // 500 bytes in 0.5 s: the first rate is taken whole
    EXPECT_DOUBLE_EQ (meter.speed(), 1000.0);
    // 9500 bytes left at 1000 B/s is 9.5 s, cut down to whole seconds.
    EXPECT_EQ (meter.secondsLeft(), 9); // 9500 / 1000

    // From 500 bytes at 1500 ms to 3500 bytes at 2500 ms is 3000 bytes in one second.
    ASSERT_TRUE (meter.update (2500, 3500, 10000)); // 3000 B/s: a quarter of it counts
    EXPECT_DOUBLE_EQ (meter.speed(), 1500.0);       // 750 of the new rate, 750 of the old
    EXPECT_EQ (meter.secondsLeft(), 4);             // 6500 bytes left at 1500 B/s, whole seconds

    ASSERT_TRUE (meter.update (3000, 4000, 0)); // no total: no estimate
    EXPECT_EQ (meter.secondsLeft(), -1);

    ASSERT_TRUE (meter.update (3500, 10000, 10000)); // done: no estimate
    EXPECT_EQ (meter.secondsLeft(), -1);
}

TEST (DownloadJobNames, onlyPlainNamesPass)
{
    // Dots are refused only as a whole name, so "a..b" and "..hidden" pass. Separators of either
    // kind, a drive colon, a leading space and control characters all fail below.
    for (const auto* name : {"bank_01.okb", "Koppa Setup 1.2.exe", "a..b", "..hidden", "x"})
        EXPECT_TRUE (isPlainFileName (name)) << name;

    for (const auto* name : {"", ".", "..", "../../outside.bin", "a/b", "a\\b", "/etc/passwd", "C:evil",
                             " lead", "tab\there", "new\nline"})
        EXPECT_FALSE (isPlainFileName (name)) << name;
}

TEST (PartialOrigin, readsTodaysFilesAndThoseThatHeldTheValidatorAlone)
{
    // Current files hold keyed "validator:" and "length:" lines. Older files held a bare ETag or
    // HTTP date, which is read as the validator with the length unknown (-1). An unreadable length
    // also gives -1 but keeps the validator.
    const struct
    {
        const char* name;
        const char* text;
        const char* validator;
        juce::int64 totalBytes;
    } cases[] = {
        {"validator and length", "validator: \"5f3-1a\"\nlength: 1000\n", "\"5f3-1a\"", 1000},
        {"length alone (a server without validators)", "length: 1000\n", "", 1000},
        {"validator alone", "validator: Sun, 06 Nov 1994 08:49:37 GMT\n", "Sun, 06 Nov 1994 08:49:37 GMT",
         -1},
        {"an earlier file: an ETag alone", "\"5f3-1a\"", "\"5f3-1a\"", -1},
        {"an earlier file: a date alone", "Sun, 06 Nov 1994 08:49:37 GMT\n", "Sun, 06 Nov 1994 08:49:37 GMT",
         -1},
        {"an unreadable length", "validator: \"a\"\nlength: 12k\n", "\"a\"", -1},
        {"empty", "", "", -1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto origin = parsePartialOrigin (c.text);
        EXPECT_EQ (origin.validator, juce::String (c.validator));
        EXPECT_EQ (origin.totalBytes, c.totalBytes);
    }

    // The writer emits only the lines it has values for. An empty origin gives empty text, which
    // the reader turns back into no validator and -1.
    EXPECT_EQ (partialOriginText ({"\"5f3-1a\"", 1000}), "validator: \"5f3-1a\"\nlength: 1000\n");
    EXPECT_EQ (partialOriginText ({{}, 1000}), "length: 1000\n");
    EXPECT_EQ (partialOriginText ({}), "");
}

//==============================================================================
struct ContentDownloaderTest : DownloadFixture
{
};

TEST_F (ContentDownloaderTest, downloadsAFileIntoPlaceAndReportsIt)
{
    // 3 MiB plus 123 bytes.
    publish ("bank.okb", 3 * 1048576 + 123);
    const auto job = jobFor ("bank.okb");

    const auto status = runBatch ({job});

    EXPECT_FALSE (status.busy);
    EXPECT_FALSE (status.failed);
    EXPECT_EQ (status.filesDone, 1);
    EXPECT_EQ (status.filesTotal, 1);
    EXPECT_EQ (status.bytesDone, job.sizeBytes);
    EXPECT_EQ (contentOf (finalFileOf (job)), contents["bank.okb"]);
    EXPECT_FALSE (partialFileOf (job).exists());
    EXPECT_FALSE (validatorFileOf (job).exists());
    // One event per finished file (its folder and name), then "finished". A clean finish leaves
    // neither the .part nor the validator file behind.
    EXPECT_EQ (events, juce::StringArray ({"file koppa/bank.okb", "finished"}));
    EXPECT_TRUE (log.contains ("[Content] bank.okb starting (http 200)"));
    EXPECT_TRUE (log.contains ("[Content] bank.okb ready (" +
                               juce::File::descriptionOfSizeInBytes (job.sizeBytes) + ")"));
}

TEST_F (ContentDownloaderTest, runsTheSmallestFileFirstAndSkipsFilesAlreadyComplete)
{
    publish ("large.bin", 300000, 1);
    publish ("small.bin", 1000, 2);
    publish ("middle.bin", 50000, 3);
    publish ("done.bin", 70000, 4);
    const auto done = jobFor ("done.bin");
    done.targetDir.createDirectory();
    finalFileOf (done).replaceWithData (contents["done.bin"].getData(), contents["done.bin"].getSize());

    // The jobs are given out of order. The events below show them sorted by size: 1000, 50000,
    // 70000, 300000.
    const auto status = runBatch ({jobFor ("large.bin"), done, jobFor ("small.bin"), jobFor ("middle.bin")});

    EXPECT_FALSE (status.failed);
    EXPECT_EQ (status.filesDone, 4);
    EXPECT_EQ (events, juce::StringArray ({"file koppa/small.bin", "file koppa/middle.bin",
                                           "file koppa/done.bin", "file koppa/large.bin", "finished"}));
    // done.bin already lies complete in place. It is still reported in its size order but never
    // requested.
    EXPECT_EQ (service.requestCount (pathOf ("done.bin")), 0);
}

TEST_F (ContentDownloaderTest, resumesFromThePartialFileWithItsValidator)
{
    publish ("model.onnx", 2 * 1048576 + 77);
    const auto job = jobFor ("model.onnx");
    // The service cuts the connection after 700000 bytes, which leaves a .part of exactly that
    // length.
    service.injectFault (pathOf ("model.onnx"), Fault::dropAfter (700000));

    auto status = runBatch ({job});
    ASSERT_TRUE (status.failed);
    EXPECT_EQ (status.lastError, interrupted);
    EXPECT_EQ (events, juce::StringArray ({"failed " + interrupted}));
    EXPECT_EQ (partialFileOf (job).getSize(), 700000);
    EXPECT_TRUE (validatorFileOf (job).existsAsFile());

    events.clear();
    status = runBatch ({job});

    EXPECT_FALSE (status.failed);
    EXPECT_EQ (contentOf (finalFileOf (job)), contents["model.onnx"]);
    // 683.6 KB is 700000 / 1024, the length kept from the first run. The 206 shows that the
    // service honoured the range.
    EXPECT_TRUE (log.contains ("[Content] model.onnx resuming at 683.6 KB (http 206)"));
    const auto headers = service.lastRequestHeaders (pathOf ("model.onnx"));
    EXPECT_TRUE (headers.contains ("Range: bytes=700000-"));
    // The If-Range value begins with a quote, so it is the ETag recorded by the first run.
    EXPECT_TRUE (headers.contains ("If-Range: \""));
    EXPECT_FALSE (partialFileOf (job).exists());
    EXPECT_FALSE (validatorFileOf (job).exists());
}

TEST_F (ContentDownloaderTest, partialFileRulesBeforeAndDuringTheTransfer)
{
    // Each case starts from a partial file; the end is always the published file, whole.
    const struct
    {
        const char* name;
        // Zero takes the whole file, so that case starts with a .part equal to the file.
        juce::int64 partialBytes; ///< of the published file; negative: that many bytes more than the file
        bool knownSize, digest;
        std::optional<Fault> fault;
        int requests;
        const char* logLine;
    } cases[] = {
        {"longer than the known size", -10, true, true, {}, 1, "starting (http 200)"},
        {"exactly the known size", 0, true, true, {}, 0, "ready (97.7 KB)"},
        {"range ignored", 40000, true, true, Fault::rangeIgnored(), 1, "starting (http 200)"},
        {"416 with a partial that passes the digest",
         0,
         false,
         true,
         {},
         1,
         "server said 416 but the local .part passed its integrity gate - installed without re-downloading"},
        {"416 without a digest",
         0,
         false,
         false,
         {},
         2,
         "server said 416 for our resume offset - wiping the stale .part and restarting once from zero"},
    };

    int round = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "case" + juce::String (++round) + ".bin";
        publish (name, 100000, round);
        const auto job = jobFor (name, c.knownSize, c.digest);

        // A positive count takes that prefix of the published file. Zero or a negative count takes
        // the whole file plus that many of the ten digits, so -10 gives a .part ten bytes too
        // long.
        if (c.partialBytes > 0)
            writePartial (job, prefixOf (name, c.partialBytes));
        else
        {
            auto bytes = contents[name];
            // -c.partialBytes is never negative here. A count of 0 appends nothing.
            bytes.append ("0123456789", (size_t) -c.partialBytes);
            writePartial (job, bytes);
        }

        if (c.fault.has_value())
            service.injectFault (pathOf (name), *c.fault);

        events.clear();
        const auto status = runBatch ({job});

        EXPECT_FALSE (status.failed) << status.lastError;
        EXPECT_EQ (contentOf (finalFileOf (job)), contents[name]);
        EXPECT_FALSE (partialFileOf (job).exists());
        EXPECT_EQ (service.requestCount (pathOf (name)), c.requests);
        // Some lines put a colon after the name and others a space, so either form is accepted.
        EXPECT_TRUE (log.contains ("[Content] " + name + " " + c.logLine) ||
                     log.contains ("[Content] " + name + ": " + c.logLine))
            << log.text();
        // Whatever the .part held, each case ends exactly like a clean download.
        EXPECT_EQ (events, juce::StringArray (juce::String ("file koppa/") + name, "finished"));
    }
}

TEST_F (ContentDownloaderTest, failuresGiveTheirTextAndKeepOrDeleteThePartial)
{
    const struct
    {
        const char* name;
        std::optional<Fault> fault;
        // How many answers the fault applies to. With 2 the restart after the first 416 meets a
        // 416 as well, so the run fails.
        int faultCount;
        juce::int64 partialBytes;
        bool wrongDigest;
        const char* error;
        // "declared too short" keeps 201000 bytes. 196.3 KB and 197.3 KB in its message are 201000
        // / 1024 and 202000 / 1024.
        juce::int64 partialAfter; ///< -1: no partial file left
        bool finalIsFolder = false;
    } cases[] = {
        {"not found", Fault::statusWithJson (404, "not_found"), 1, 0, false,
         "Download failed (server said 404).", -1},
        {"server error keeps the partial", Fault::statusWithHtml (503), 1, 5000, false,
         "Download failed (server said 503).", 5000},
        {"a second 416 fails", Fault::answer (416, ""), 2, 5000, false, "Download failed (server said 416).",
         -1},
        {"cut short", Fault::dropAfter (30000), 1, 0, false, interrupted.toRawUTF8(), 30000},
        {"declared too short", Fault::wrongLength (-1000), 1, 0, false,
         "Download incomplete (196.3 KB of 197.3 KB). Retry to resume.", 201000},
        {"digest mismatch", {}, 1, 0, true, integrity.toRawUTF8(), -1},
        {"rename blocked",
         {},
         1,
         0,
         false,
         "Couldn't finalise fail7.bin. Close the plugin (or your DAW) and retry.",
         202000,
         true},
    };

    int round = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "fail" + juce::String (++round) + ".bin";
        publish (name, 202000, round);
        auto job = jobFor (name);

        // A digest of other bytes. The full download then fails the integrity check, and its .part
        // is deleted.
        if (c.wrongDigest)
            job.sha256 = platform::sha256Hex ("other", 5);

        if (c.partialBytes > 0)
            writePartial (job, prefixOf (name, c.partialBytes));

        if (c.finalIsFolder)
            finalFileOf (job).getChildFile ("in-use").create();

        if (c.fault.has_value())
            service.injectFault (pathOf (name), *c.fault, c.faultCount);

        events.clear();
        const auto status = runBatch ({job});

        EXPECT_TRUE (status.failed);
        EXPECT_EQ (status.lastError, juce::String (c.error));
        EXPECT_EQ (events, juce::StringArray ({"failed " + juce::String (c.error)}));
        // The final path exists only in the case that made it a folder.
        EXPECT_EQ (finalFileOf (job).exists(), c.finalIsFolder);

        if (c.partialAfter < 0)
        {
            EXPECT_FALSE (partialFileOf (job).exists());
        }
        else
        {
            EXPECT_EQ (partialFileOf (job).getSize(), c.partialAfter);
        }
    }

    EXPECT_TRUE (log.text().contains ("sha256 mismatch: got "));
}

TEST_F (ContentDownloaderTest, anUnreachableOrSilentServerEndsTheBatch)
{
    publish ("silent.bin", 1000);
    auto dead = jobFor ("silent.bin");
    // An address nothing answers. The connection itself fails, with no reply at all.
    dead.url = deadAddress() + "/files/silent.bin";

    auto status = runBatch ({dead});
    EXPECT_TRUE (status.failed);
    EXPECT_EQ (status.lastError, unreachable);

    // A server that accepts the connection and then says nothing is given up after the stall time.
    // The server would answer only after a minute: an answer within the guard below can only be the stall
    // rule's, and the guard is wide enough for a loaded machine.
    makeDownloader ({2000, 1});
    service.injectFault (pathOf ("silent.bin"), Fault::delayBeforeHeaders (60000));
    const auto began = juce::Time::getMillisecondCounter();
    status = runBatch ({jobFor ("silent.bin")});
    EXPECT_TRUE (status.failed);
    EXPECT_EQ (status.lastError, unreachable);
    // 15 s is far below the service's 60 s delay, so only the stall rule can have ended the run. A
    // silent server gives the same text as an unreachable one.
    EXPECT_LT (juce::Time::getMillisecondCounter() - began, 15000u);
}

TEST_F (ContentDownloaderTest, aFileChangedOnTheServerBetweenPauseAndResumeEndsAsTheNewFileWhole)
{
    publish ("bank.okb", 600000);
    auto job = jobFor ("bank.okb");
    service.injectFault (pathOf ("bank.okb"), Fault::dropAfter (250000));
    ASSERT_EQ (runBatch ({job}).lastError, interrupted);
    ASSERT_EQ (partialFileOf (job).getSize(), 250000);

    // The service now serves another version of the same length (every byte differs, new validators).
    service.injectFault (pathOf ("bank.okb"), Fault::fileChanged(), 0);
    auto changed = contents["bank.okb"];

    // Each byte is flipped with 0x5a, so no byte matches the old version. The job's digest is
    // taken from these bytes, so only the new file can pass.
    for (size_t i = 0; i < changed.getSize(); ++i)
        changed[i] = (char) (changed[i] ^ 0x5a);

    job.sha256 = platform::sha256Hex (changed);
    const auto status = runBatch ({job});

    EXPECT_FALSE (status.failed) << status.lastError;
    EXPECT_EQ (contentOf (finalFileOf (job)), changed);
    EXPECT_TRUE (service.lastRequestHeaders (pathOf ("bank.okb")).contains ("If-Range: \""));
    // If-Range carried the old validator. The service therefore sent the whole new file rather
    // than a range, and nothing was joined onto the old 250000 bytes.
    EXPECT_FALSE (log.text().contains ("bank.okb resuming"));
}

TEST_F (ContentDownloaderTest, aFileWhoseLengthChangedOnAServerWithoutValidatorsIsFetchedWhole)
{
    // Nothing names the version: no ETag, no Last-Modified, no published size or digest. Only the length
    // the first answer stated tells the file that continues the partial from another one.
    const struct
    {
        const char* name;
        juce::int64 newSize;
        const char* logLine;
    } cases[] = {
        {"grown", 2000, "the server now says 2000 bytes for the file, our .part began with 1000 bytes"},
        {"shrunk", 800, "the server now says 800 bytes for the file, our .part began with 1000 bytes"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = juce::String (c.name) + ".okb";
        publish (name, 1000);
        const auto job = jobFor (name, false, false);
        service.injectFault (pathOf (name), Fault::dropAfter (500).withoutValidators());
        ASSERT_EQ (runBatch ({job}).lastError, interrupted);
        ASSERT_EQ (partialFileOf (job).getSize(), 500);

        // Without validators, the 1000-byte length stored by the first run is the only way to see
        // that the file changed.
        service.injectFault (pathOf (name), Fault::resized (c.newSize).withoutValidators(), 0);
        events.clear();
        const auto status = runBatch ({job});

        EXPECT_FALSE (status.failed) << status.lastError;
        EXPECT_EQ (contentOf (finalFileOf (job)), resizedVersionOf (name, c.newSize));
        EXPECT_TRUE (log.contains ("[Content] " + name + ": " + c.logLine + " - restarting from zero"))
            << log.text();
        // A restart from zero sends no Range header at all.
        EXPECT_FALSE (service.lastRequestHeaders (pathOf (name)).contains ("Range:"));
        EXPECT_EQ (events, juce::StringArray ("file koppa/" + name, "finished"));
        // Removes this case's faults before the next case publishes its file.
        service.clearFaults();
    }
}

TEST_F (ContentDownloaderTest, aValidatorFileFromAnEarlierVersionStillGuardsTheResume)
{
    // Before lengths were kept, the file beside the partial held the validator alone.
    publish ("bank.okb", 200000);
    const auto job = jobFor ("bank.okb");
    writePartial (job, prefixOf ("bank.okb", 50000));
    // An ETag the service does not have, in the older format without a length line. It is still
    // sent as If-Range, and the mismatch brings the whole file with a 200.
    validatorFileOf (job).replaceWithText ("\"an-older-version\"");

    const auto status = runBatch ({job});

    EXPECT_FALSE (status.failed) << status.lastError;
    EXPECT_EQ (contentOf (finalFileOf (job)), contents["bank.okb"]);
    EXPECT_TRUE (
        service.lastRequestHeaders (pathOf ("bank.okb")).contains ("If-Range: \"an-older-version\""));
    EXPECT_TRUE (log.contains ("[Content] bank.okb starting (http 200)")) << log.text();
}

TEST_F (ContentDownloaderTest, aBodyLargerThanTheFileMayBeIsStoppedAndItsPartialDropped)
{
    // Files without a published size may grow to this downloader's ceiling.
    constexpr juce::int64 ceiling = 300000;
    const struct
    {
        const char* name;
        juce::int64 published;    ///< bytes of the file on the server
        juce::int64 sizeBytes;    ///< what the job expects; 0: no published size
        juce::int64 maxBytes;     ///< the job's own cap; 0: none
        juce::int64 partialBytes; ///< of the published file, before the run
        std::optional<Fault> fault;
        const char* error;
        const char* logLine;
    } cases[] = {
        {"a body without end past the published size", 1000, 1000, 0, 0, Fault::runawayBody (16 << 20),
         "Download larger than expected (more than 1000 bytes).",
         "the body ran past the 1000 bytes this file may have - stopped, .part dropped"},
        {"a declared length past the published size",
         2000,
         1000,
         0,
         0,
         {},
         "Download larger than expected (more than 1000 bytes).",
         "the server says the file has 2000 bytes, more than the 1000 bytes it may have - .part dropped"},
        {"a range total past the published size",
         2000,
         1000,
         0,
         500,
         {},
         "Download larger than expected (more than 1000 bytes).",
         "the server says the file has 2000 bytes, more than the 1000 bytes it may have - .part dropped"},
        {"no published size: a body without end past the ceiling", 1000, 0, 0, 0,
         Fault::runawayBody (16 << 20), "Download too large: the file is bigger than 293.0 KB.",
         "the body ran past the 300000 bytes this file may have - stopped, .part dropped"},
        {"no published size: a declared length past the job's cap",
         2000,
         0,
         1500,
         0,
         {},
         "Download too large: the file is bigger than 1.5 KB.",
         "the server says the file has 2000 bytes, more than the 1500 bytes it may have - .part dropped"},
    };

    // The ceiling is the limit only in the fourth case, where the job has neither a size nor a
    // cap. In the fifth, the job's own cap of 1500 applies instead.
    makeDownloader ({}, ceiling);
    int round = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = "large" + juce::String (++round) + ".bin";
        publish (name, c.published, round);
        auto job = jobFor (name, true, false);
        job.sizeBytes = c.sizeBytes;
        job.maxBytes = c.maxBytes;

        // The third case starts from 500 bytes, so the too-large total comes from the range answer
        // rather than a plain length.
        if (c.partialBytes > 0)
            writePartial (job, prefixOf (name, c.partialBytes));

        if (c.fault.has_value())
            service.injectFault (pathOf (name), *c.fault);

        events.clear();
        const auto status = runBatch ({job});

        EXPECT_TRUE (status.failed);
        EXPECT_EQ (status.lastFailure, ContentDownloader::Failure::tooLarge);
        // 293.0 KB is 300000 / 1024 and 1.5 KB is 1500 / 1024. A known size is named in bytes
        // instead.
        EXPECT_EQ (status.lastError, juce::String (c.error));
        EXPECT_EQ (events, juce::StringArray ({"failed " + juce::String (c.error)}));
        EXPECT_TRUE (log.contains ("[Content] " + name + ": " + c.logLine)) << log.text();
        EXPECT_FALSE (finalFileOf (job).exists());
        EXPECT_FALSE (partialFileOf (job).exists());
        EXPECT_FALSE (validatorFileOf (job).exists());
        // Every case is stopped on its first answer, with no retry.
        EXPECT_EQ (service.requestCount (pathOf (name)), 1);
    }
}

TEST_F (ContentDownloaderTest, aServerThatContinuesAnotherRangeIsNotSpliced)
{
    publish ("model.onnx", 300000);
    const auto job = jobFor ("model.onnx", true, false);
    // A partial whose length the server's answer does not start at: the range answer names byte 0.
    writePartial (job, prefixOf ("model.onnx", 1000));
    service.injectFault (pathOf ("model.onnx"), Fault::answer (206, "abc", "application/octet-stream"));

    const auto status = runBatch ({job});

    EXPECT_FALSE (status.failed) << status.lastError;
    EXPECT_EQ (contentOf (finalFileOf (job)), contents["model.onnx"]);
    // The range answer is rejected and one restart from zero brings the whole file, never the
    // three bytes "abc" joined onto the .part.
    EXPECT_TRUE (log.text().contains ("does not continue our .part - restarting from zero"));
}

TEST_F (ContentDownloaderTest, cancellingWithDiscardDeletesOnlyTheCurrentPartial)
{
    publish ("first.bin", 1000, 1);
    publish ("second.bin", 400000, 2);
    service.injectFault (pathOf ("second.bin"), Fault::slow (100000), 0);
    auto& d = makeDownloader();
    d.start ({jobFor ("second.bin"), jobFor ("first.bin")});

    // The label is the file name in capitals. Waiting for bytes of it places the stop in the
    // middle of the second file, after the smaller first one has finished.
    ASSERT_TRUE (test::pumpUntil (
        [&d] { return d.snapshot().currentLabel == "SECOND.BIN" && d.snapshot().bytesDone > 0; }));
    d.requestStop (true);
    ASSERT_TRUE (test::pumpUntil ([&d] { return ! d.isThreadRunning(); }));
    // Delivers the events the downloader posted to the message thread, so that the check below
    // sees all of them.
    flushEvents();

    const auto status = d.snapshot();
    EXPECT_FALSE (status.busy);
    EXPECT_FALSE (status.failed);
    EXPECT_EQ (status.filesDone, 1);
    EXPECT_TRUE (finalFileOf (jobFor ("first.bin")).existsAsFile());
    EXPECT_FALSE (partialFileOf (jobFor ("second.bin")).exists());
    // Only the completed file is reported. Discarding adds no "failed" event and does not set
    // failed.
    EXPECT_EQ (events, juce::StringArray ({"file koppa/first.bin"})); // a stop is not a failure
    EXPECT_TRUE (log.contains ("[Content] second.bin: cancelled - partial file deleted"));
}

TEST_F (ContentDownloaderTest, pausingKeepsThePartialAndASecondStartWhileBusyIsIgnored)
{
    publish ("slow.bin", 400000, 1);
    publish ("other.bin", 1000, 2);
    service.injectFault (pathOf ("slow.bin"), Fault::slow (100000), 0);
    auto& d = makeDownloader();
    d.start ({jobFor ("slow.bin")});
    // Given while the first batch runs, this start is ignored: the total stays 1 and other.bin is
    // never requested.
    d.start ({jobFor ("other.bin")});

    EXPECT_EQ (d.snapshot().filesTotal, 1);
    ASSERT_TRUE (test::pumpUntil ([&d] { return d.snapshot().bytesDone > 0; }));
    d.requestStop (false);
    ASSERT_TRUE (test::pumpUntil ([&d] { return ! d.isThreadRunning(); }));
    flushEvents();

    EXPECT_FALSE (d.snapshot().failed);
    // A pause records this text but does not count as a failure. It posts no event, and the .part
    // stays for a later resume.
    EXPECT_EQ (d.snapshot().lastError, "Download cancelled.");
    EXPECT_GT (partialFileOf (jobFor ("slow.bin")).getSize(), 0);
    EXPECT_EQ (service.requestCount (pathOf ("other.bin")), 0);
    EXPECT_TRUE (events.isEmpty());
}

TEST_F (ContentDownloaderTest, progressIsPublishedWhileTheFileRuns)
{
    publish ("slow.bin", 600000);
    service.injectFault (pathOf ("slow.bin"), Fault::slow (400000), 0);
    auto& d = makeDownloader();
    d.start ({jobFor ("slow.bin")});

    // The wait also ends when the run does, so an early finish fails the expectations below
    // instead of hanging. At 400000 B/s the 600000 bytes take about 1.5 s, enough for the meter to
    // measure.
    ASSERT_TRUE (test::pumpUntil ([&d] { return d.snapshot().speed > 0.0 || ! d.snapshot().busy; }));
    const auto status = d.snapshot();
    EXPECT_EQ (status.totalBytes, 600000);
    EXPECT_GT (status.bytesDone, 0);
    EXPECT_GT (status.speed, 0.0);
    ASSERT_TRUE (test::pumpUntil ([&d] { return ! d.isThreadRunning(); }));
    EXPECT_FALSE (d.snapshot().failed);
}

TEST_F (ContentDownloaderTest, aNameThatLeavesItsFolderWritesNothing)
{
    publish ("bank.okb", 1000);
    auto job = jobFor ("bank.okb");
    job.targetDir = target.path().getChildFile ("banks").getChildFile ("koppa");
    job.fileName = "../../outside.bin";

    const auto status = runBatch ({job});

    EXPECT_TRUE (status.failed);
    // The name is refused before any request, with the write error text.
    EXPECT_TRUE (status.lastError.startsWith ("Couldn't write to "));
    EXPECT_EQ (service.requestCount (pathOf ("bank.okb")), 0);
    juce::Array<juce::File> written;
    target.path().findChildFiles (written, juce::File::findFilesAndDirectories, true);
    // A recursive search of the whole target finds nothing, not even an empty folder made along
    // the way.
    EXPECT_TRUE (written.isEmpty()) << written[0].getFullPathName();
}

TEST_F (ContentDownloaderTest, aFileSizeLimitGivesTheDiskWriteError)
{
    // Large pieces written straight through, and small pieces of a slow connection that sit in the file
    // buffer until the disk refuses them.
    const struct
    {
        const char* name;
        juce::int64 size, limit, bytesPerSecond;
    } cases[] = {
        {"large pieces", 3 * 1048576, 1048577, 0},
        {"buffered pieces, the last one cut", 60000, 59900, 40000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto name = juce::String (c.name).replaceCharacter (' ', '-') + ".bin";
        publish (name, c.size);
        auto job = jobFor (name);
        // Without a digest, only the check of the written size can catch a short write.
        job.sha256 = {}; // the size check alone must catch a short write

        if (c.bytesPerSecond > 0)
            service.injectFault (pathOf (name), Fault::slow (c.bytesPerSecond), 0);

        int pipeEnds[2];
        // The child writes the downloader's error text into the pipe and the parent reads it. The
        // limit set below applies only to the child process.
        ASSERT_EQ (pipe (pipeEnds), 0);
        const auto child = fork();
        ASSERT_GE (child, 0);

        if (child == 0)
        {
            // The child may write only so much per file, and reports what the downloader said.
            juce::Logger::setCurrentLogger (nullptr);
            // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the process.
            signal (SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both set, so the child cannot raise the soft one again.
            const rlimit limit{(rlim_t) c.limit, (rlim_t) c.limit};
            setrlimit (RLIMIT_FSIZE, &limit);

            ContentDownloader d;
            d.start ({job});

            // Polls the snapshot directly, since the child runs no message loop.
            while (d.snapshot().busy)
                juce::Thread::sleep (5);

            const auto text = d.snapshot().lastError.toStdString();
            [[maybe_unused]] auto written = write (pipeEnds[1], text.data(), text.size());
            // _exit leaves at once, skipping the destructors and exit handlers of the forked copy
            // of the test process.
            _exit (0);
        }

        // Closing the parent's write end lets read see end of file once the child has exited.
        close (pipeEnds[1]);
        std::string said;
        char buffer[256];

        for (ssize_t got; (got = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
            said.append (buffer, (size_t) got);

        close (pipeEnds[0]);
        int childStatus = 0;
        // Reaps the child so that no finished process is left behind.
        waitpid (child, &childStatus, 0);

        EXPECT_EQ (juce::String (said), diskFailed);
        EXPECT_FALSE (finalFileOf (job).exists());
        // Whatever reached the disk stays within the limit, and the final file is never created.
        EXPECT_LE (partialFileOf (job).getSize(), c.limit);
        service.clearFaults();
    }
}

TEST_F (ContentDownloaderTest, destroyingTheDownloaderMidTransferStopsItAndDropsItsEvents)
{
    publish ("slow.bin", 400000);
    service.injectFault (pathOf ("slow.bin"), Fault::slow (50000), 0);
    auto& d = makeDownloader();
    d.start ({jobFor ("slow.bin")});
    ASSERT_TRUE (test::pumpUntil ([&d] { return d.snapshot().bytesDone > 0; }));

    // Destroying the downloader stops the transfer. Events it had already posted are dropped,
    // while the .part stays for a resume.
    downloader.reset();
    flushEvents();

    EXPECT_TRUE (events.isEmpty());
    EXPECT_TRUE (partialFileOf (jobFor ("slow.bin")).existsAsFile());
}

TEST_F (ContentDownloaderTest, aSpeedLimitHoldsTheTransferNearItAndALiftedOneAppliesAtOnce)
{
    // On loopback the file would take a few milliseconds; under 256 KiB/s its 1 MiB takes about 4 s.
    constexpr juce::int64 limit = 256 * 1024;
    publish ("limited.bin", 1024 * 1024, 3);
    auto& d = makeDownloader();
    d.setSpeedLimit (limit);

    auto started = juce::Time::getMillisecondCounterHiRes();
    auto status = runBatch ({jobFor ("limited.bin")});
    const auto limitedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    ASSERT_FALSE (status.failed) << status.lastError;
    EXPECT_EQ (contentOf (finalFileOf (jobFor ("limited.bin"))), contents["limited.bin"]);

    // 1048576 / 262144 = 4 s. The run must take between 3.2 s and 5.4 s.
    const auto expectedSeconds = 1024.0 * 1024.0 / (double) limit;
    EXPECT_GT (limitedSeconds, expectedSeconds * 0.8) << "the limit did not hold";
    EXPECT_LT (limitedSeconds, expectedSeconds * 1.35) << "far slower than the limit allows";

    // A limit changed while a file runs applies to it: lifted after a moment, the rest arrives at once.
    publish ("lifted.bin", 4 * 1024 * 1024, 4);
    // 4 MiB at 128 KiB/s would take 32 s.
    d.setSpeedLimit (128 * 1024);
    started = juce::Time::getMillisecondCounterHiRes();
    d.start ({jobFor ("lifted.bin")});
    ASSERT_TRUE (test::pumpUntil ([&d] { return d.snapshot().bytesDone > 0 || ! d.snapshot().busy; }));
    // A condition that never holds keeps the messages pumping for a full second while the limited
    // transfer runs.
    test::pumpUntil ([] { return false; }, 1000);
    // One second at 128 KiB/s is about 128 KiB, so 512 KiB leaves room for bursts.
    EXPECT_LT (d.snapshot().bytesDone, 512 * 1024) << "the limit set before the start did not hold";
    // 0 removes the limit. The running file must feel it before its next piece, not only at the
    // next start.
    d.setSpeedLimit (0);
    ASSERT_TRUE (test::pumpUntil ([&d] { return ! d.isThreadRunning(); }));
    const auto liftedSeconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    EXPECT_FALSE (d.snapshot().failed) << d.snapshot().lastError;
    EXPECT_LT (liftedSeconds, 8.0) << "lifting the limit did not reach the running transfer (32 s limited)";
    EXPECT_EQ (contentOf (finalFileOf (jobFor ("lifted.bin"))), contents["lifted.bin"]);
}
} // namespace hub
