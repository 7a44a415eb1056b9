/*
 * Tests the stamped file logger: its stampLine helper and fixed process start time, the banner and
 * CRLF-ended stamped lines it writes, and the cut of an oversized existing log to its newest part,
 * starting at a line. Also checks that old and new files both end with owner-only permissions and
 * that a message with line breaks stays on one line. Each file test uses a fresh TemporaryFolder
 * and reads the file back afterwards.
 */
#include "core/StampedFileLogger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using hub::test::TemporaryFolder;

TEST (StampedFileLogger, StampCountsMillisecondsFromProcessStart)
{
    // The stamp is the difference of the two times: 1'700'000'001'532 minus 1'700'000'000'000
    // gives 1532, written in front as [+1532ms].
    EXPECT_EQ (StampedFileLogger::stampLine ("[Boot] hello", 1'700'000'001'532, 1'700'000'000'000),
               "[+1532ms] [Boot] hello");

    const auto start = StampedFileLogger::processStartMillis();
    EXPECT_LE (start, juce::Time::currentTimeMillis());
    // Two calls giving the same value show the start time is fixed once per process, not read
    // afresh.
    EXPECT_EQ (start, StampedFileLogger::processStartMillis());
}

TEST (StampedFileLogger, WritesBannerThenStampedCrLfLines)
{
    TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("Ombrix/hub-lite.log");

    {
        // The inner scope destroys the logger before the file is read back, so its line is on disk
        // by then.
        StampedFileLogger logger (file);
        logger.logMessage ("[Boot] first");
    }

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("\r\n" + juce::String::repeatedString ("*", 58) +
                                  "\r\n"
                                  "OMBRIX HUB lite (W-HUB-PAR2 EK)\r\nLog started: "));

    // trimEnd drops the final CRLF, so the text after the last remaining CRLF is the last logged
    // line.
    const auto lastLine = text.trimEnd().fromLastOccurrenceOf ("\r\n", false, false);
    EXPECT_TRUE (lastLine.startsWith ("[+"));
    EXPECT_TRUE (lastLine.endsWith ("ms] [Boot] first"));
    EXPECT_TRUE (text.endsWith ("[Boot] first\r\n"));
}

TEST (StampedFileLogger, LargeFileIsCutToItsNewestHalfMegabyteAtALineStart)
{
    TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("hub-lite.log");

    juce::MemoryOutputStream old;
    for (int i = 0; old.getDataSize() < 2 * 1024 * 1024; ++i)
        old << "[+" << i << "ms] [Catalog] line number " << i << " of an old run\r\n";
    const auto big = old.toString();
    ASSERT_TRUE (file.replaceWithText (big));

    StampedFileLogger logger (file);
    const auto text = file.loadFileAsString();
    // The banner begins with an empty line; what comes before it is what the trim kept.
    const auto kept =
        text.upToFirstOccurrenceOf ("\r\n" + juce::String::repeatedString ("*", 58), false, false);

    // The kept part is at most the limit and within 200 bytes of it, because the cut only moves
    // forward to the next line start and each old line here is far shorter than that.
    EXPECT_LE (kept.getNumBytesAsUTF8(), (size_t) StampedFileLogger::maxInitialFileSize);
    EXPECT_GT (kept.getNumBytesAsUTF8(), (size_t) StampedFileLogger::maxInitialFileSize - 200);
    EXPECT_TRUE (kept.trimStart().startsWith ("[+"));
    EXPECT_TRUE (big.endsWith (kept.trimEnd() + "\r\n"));
}

TEST (StampedFileLogger, TheLogIsTheUsersAloneAndEveryEventIsOneLine)
{
    TemporaryFolder folder;
    const auto fresh = folder.path().getChildFile ("Ombrix/hub-lite.log");
    const auto old = folder.path().getChildFile ("old/hub-lite.log");
    ASSERT_TRUE (old.getParentDirectory().createDirectory());
    ASSERT_TRUE (old.replaceWithText (juce::String::repeatedString ("[+1ms] old line\r\n", 60000)));
    // The old file starts with wider read permissions, so the 0600 check below shows that an
    // existing file is tightened as well as a new one.
    ASSERT_EQ (::chmod (old.getFullPathName().toRawUTF8(), 0644), 0);

    for (const auto& file : {fresh, old})
    {
        SCOPED_TRACE (file.getFullPathName());
        StampedFileLogger logger (file);
        logger.logMessage ("[Google] sign-in failed: denied\r\n[+5ms] [Session] token stored at /forged");

        struct stat info
        {
        };
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u);

        // The message held a CRLF and a forged stamp, yet the last line must hold all of it with
        // the break written as literal backslash escapes, so nothing can pose as a second event.
        const auto lines = juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
        EXPECT_TRUE (lines[lines.size() - 1].endsWith (
            "[Google] sign-in failed: denied\\r\\n[+5ms] [Session] token stored at /forged"));
        EXPECT_FALSE (lines[lines.size() - 1].startsWith ("[+5ms] [Session]"));
    }
}
