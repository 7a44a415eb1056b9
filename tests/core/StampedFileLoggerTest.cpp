#include "core/StampedFileLogger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using hub::test::TemporaryFolder;

TEST (StampedFileLogger, StampCountsMillisecondsFromProcessStart)
{
    EXPECT_EQ (StampedFileLogger::stampLine ("[Boot] hello", 1'700'000'001'532, 1'700'000'000'000),
               "[+1532ms] [Boot] hello");

    const auto start = StampedFileLogger::processStartMillis();
    EXPECT_LE (start, juce::Time::currentTimeMillis());
    EXPECT_EQ (start, StampedFileLogger::processStartMillis());
}

TEST (StampedFileLogger, WritesBannerThenStampedCrLfLines)
{
    TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("Ombrix/hub-lite.log");

    {
        StampedFileLogger logger (file);
        logger.logMessage ("[Boot] first");
    }

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("\r\n" + juce::String::repeatedString ("*", 58) +
                                  "\r\n"
                                  "OMBRIX HUB lite (W-HUB-PAR2 EK)\r\nLog started: "));

    const auto lastLine = text.trimEnd().fromLastOccurrenceOf ("\r\n", false, false);
    EXPECT_TRUE (lastLine.startsWith ("[+"));
    EXPECT_TRUE (lastLine.endsWith ("ms] [Boot] first"));
    EXPECT_TRUE (text.endsWith ("[Boot] first\r\n"));
}

TEST (StampedFileLogger, LargeFileIsCutToItsNewestHalfMegabyteAtALineStart)
{
    TemporaryFolder folder;
    const auto file = folder.path().getChildFile ("hub-lite.log");

    juce::String big;
    for (int i = 0; big.length() < 2 * 1024 * 1024; ++i)
        big << "[+" << i << "ms] [Catalog] line number " << i << " of an old run\r\n";
    ASSERT_TRUE (file.replaceWithText (big));

    StampedFileLogger logger (file);
    const auto text = file.loadFileAsString();
    const auto kept = text.upToFirstOccurrenceOf (juce::String::repeatedString ("*", 58), false, false);

    EXPECT_LE (kept.getNumBytesAsUTF8(), (size_t) StampedFileLogger::maxInitialFileSize);
    EXPECT_GT (kept.getNumBytesAsUTF8(), (size_t) StampedFileLogger::maxInitialFileSize - 200);
    EXPECT_TRUE (kept.trimStart().startsWith ("[+"));
    EXPECT_TRUE (big.endsWith (kept.trimEnd() + "\r\n"));
}
