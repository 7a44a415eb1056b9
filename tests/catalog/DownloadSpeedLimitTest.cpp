/*
 * Checks the download speed limit choices and how they are stored. Stepping from off visits four
 * caps and wraps back to off, each written in the dock's speed text. The stored value reads as off
 * until a usable limit is kept, and also when the prefs file holds a wrong type or no JSON at all.
 */
#include "catalog/DownloadSpeedLimit.h"
#include "core/HubConfig.h"
#include "core/HubPrefs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub;

TEST (DownloadSpeedLimit, TheChoicesGoRoundFromOffAndAreWrittenAsTheDockWritesSpeeds)
{
    juce::StringArray seen;
    juce::int64 limit = 0;

    // Five steps visit every choice once and leave the limit back at 0.
    for (int i = 0; i < 5; ++i)
    {
        seen.add (downloadSpeedLimitText (limit));
        limit = nextDownloadSpeedLimit (limit);
    }

    EXPECT_EQ (seen, juce::StringArray ({"OFF", "256 KB/S", "1.0 MB/S", "4.0 MB/S", "16.0 MB/S"}));
    EXPECT_EQ (limit, 0);
    // A value that is not one of the choices starts the cycle again at the first cap, 256 KiB.
    EXPECT_EQ (nextDownloadSpeedLimit (12345), 256 * 1024);
}

TEST (DownloadSpeedLimit, IsOffUntilChosenAndAKeptValueThatIsNoLimitReadsAsOff)
{
    hub::test::IsolatedSupportFolder support;
    EXPECT_EQ (storedDownloadSpeedLimit(), 0);

    ASSERT_TRUE (storeDownloadSpeedLimit (1024 * 1024));
    EXPECT_EQ (storedDownloadSpeedLimit(), 1024 * 1024);

    // Edited by hand: anything that is not a usable limit leaves downloads unlimited.
    for (const auto& kept : {juce::var ("fast"), juce::var (3), juce::var (-5), juce::var (1.5e6)})
    {
        SCOPED_TRACE (kept.toString());
        ASSERT_TRUE (HubPrefs::writePref ("download_speed_limit_bytes_per_second", kept));
        EXPECT_EQ (storedDownloadSpeedLimit(), 0);
    }

    ASSERT_TRUE (HubConfig::prefsFile().replaceWithText ("{ not json"));
    EXPECT_EQ (storedDownloadSpeedLimit(), 0);
}
