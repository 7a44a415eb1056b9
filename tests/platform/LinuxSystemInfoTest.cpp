/*
 * Tests the Linux system-information and settings helpers. The pure parsers are fed hand-made
 * text: one takes the start time in clock ticks from a process stat line, the other the boot time
 * in seconds from the btime line. Live checks read the real /proc/stat and this test process's own
 * creation time. LinuxSystemSettings is checked through its static rules for reduced motion and
 * refresh rate, then as a live object steered by environment variables that are scoped to each
 * block, so the host's environment is back to normal when the block ends. A last check confirms
 * that displayed paths keep their letter case.
 */
#include "platform/SystemInfo.h"
#include "platform/DisplayPaths.h"
#include "platform/linux/LinuxSystemSettings.h"
#include "platform/linux/ProcFs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;

namespace
{
// Builds a stat line whose 22nd field is startTime. The command goes between the parentheses
// unchanged, so a name that holds spaces, parentheses or digits shifts every later field for a
// parser that simply splits on spaces.
juce::String statLine (const juce::String& command, juce::int64 startTime)
{
    // Fields 3 to 21, then starttime (22), then a few more.
    return "4242 (" + command + ") S 1 4242 4242 0 -1 4194560 1024 0 0 0 12 3 0 0 20 0 8 0 " +
           juce::String (startTime) + " 123456789 2048 18446744073709551615 1 1 0 0 0 0\n";
}
} // namespace

TEST (SystemInfo, StartTimeIsReadAfterTheLastParenthesis)
{
    // Each name is built to fool a naive parser. For example, "a) S 1 2 3 (b" puts a false closing
    // parenthesis and false fields inside the name, so only counting fields from the last ')'
    // lands on 987654.
    const char* commands[]{"OmbrixHub", "Ombrix Hub", "a) S 1 2 3 (b",
                           ") ) )",     "(",          "x (9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9)"};

    for (const auto* command : commands)
    {
        // SCOPED_TRACE labels any failure with the command that caused it.
        SCOPED_TRACE (command);
        EXPECT_EQ (procfs::parseStartTimeTicks (statLine (command, 987654)),
                   std::optional<juce::int64> (987654));
    }

    // Empty text, too few fields after the name and a line with no parentheses at all each yield
    // no value rather than a guess.
    EXPECT_FALSE (procfs::parseStartTimeTicks ("").has_value());
    EXPECT_FALSE (procfs::parseStartTimeTicks ("4242 (hub) S 1 2 3").has_value());
    EXPECT_FALSE (
        procfs::parseStartTimeTicks ("4242 hub S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22")
            .has_value());
    // statLine ("hub", 1) writes its 22nd field as " 1 123456789", so this replace turns the start
    // time into -1, and a negative start time must be refused.
    EXPECT_FALSE (procfs::parseStartTimeTicks (statLine ("hub", 1).replace (" 1 123456789", " -1 123456789"))
                      .has_value());
}

TEST (SystemInfo, BootTimeLine)
{
    // btime may sit anywhere among other lines; only the number on that line is returned.
    EXPECT_EQ (procfs::parseBootTimeSeconds ("cpu  1 2 3\nintr 5\nbtime 1765580000\nprocesses 9\n"),
               std::optional<juce::int64> (1765580000));
    EXPECT_FALSE (procfs::parseBootTimeSeconds ("cpu 1 2 3\n").has_value());
    // A btime line whose value is not a number gives no value instead of zero.
    EXPECT_FALSE (procfs::parseBootTimeSeconds ("btime soon\n").has_value());
}

TEST (SystemInfo, ProcessCreationTimeIsAfterBootAndBeforeNow)
{
    const auto created = processCreationTimeMillis();
    ASSERT_TRUE (created.has_value());

    const auto now = juce::Time::currentTimeMillis();
    // The 20 ms slack allows for the creation time and the current time coming from separate clock
    // readings.
    EXPECT_LE (*created, now + 20);

    juce::FileInputStream procStat (juce::File ("/proc/stat"));
    const auto boot = procfs::parseBootTimeSeconds (procStat.readString());
    ASSERT_TRUE (boot.has_value());
    // Boot time comes in whole seconds, so it is scaled to milliseconds and one more second is
    // allowed for truncation. For example, btime 1765580000 gives a floor of 1765579999000.
    EXPECT_GE (*created, *boot * 1000 - 1000);

    // This process started within the test run, not hours ago.
    EXPECT_LT (now - *created, 30 * 60 * 1000);
}

TEST (SystemSettings, ReducedMotionSources)
{
    // When the first value is "1" or "true" it decides true, and "0" decides false whatever the
    // second says. When the first is empty, the second (a gsettings-style reply, trailing newline
    // allowed) decides, and reduced motion means animations are reported as "false". "maybe" with
    // no second value, and two empty values, both give false.
    EXPECT_TRUE (LinuxSystemSettings::reducedMotionFrom ("1", ""));
    EXPECT_TRUE (LinuxSystemSettings::reducedMotionFrom ("true", "true"));
    EXPECT_FALSE (LinuxSystemSettings::reducedMotionFrom ("0", "false"));
    EXPECT_TRUE (LinuxSystemSettings::reducedMotionFrom ("", "false\n"));
    EXPECT_FALSE (LinuxSystemSettings::reducedMotionFrom ("", "true\n"));
    EXPECT_FALSE (LinuxSystemSettings::reducedMotionFrom ("maybe", ""));
    EXPECT_FALSE (LinuxSystemSettings::reducedMotionFrom ("", ""));

    // The same object answers true and then false, so prefersReducedMotion reads
    // HUB_REDUCED_MOTION on each call rather than keeping its first answer.
    LinuxSystemSettings settings;
    {
        const hub::test::ScopedEnvironmentVariable on ("HUB_REDUCED_MOTION", "1");
        EXPECT_TRUE (settings.prefersReducedMotion());
    }
    {
        const hub::test::ScopedEnvironmentVariable off ("HUB_REDUCED_MOTION", "0");
        EXPECT_FALSE (settings.prefersReducedMotion());
    }
}

TEST (SystemSettings, APreparedReadAnswersTheFirstQuestionWithoutASecondProcess)
{
    // A stand-in gsettings that says animations are off and counts its runs.
    const hub::test::TemporaryFolder scratch;
    const auto folder = scratch.path();
    const auto runs = folder.getChildFile ("runs");
    const auto script = folder.getChildFile ("gsettings");
    // The script appends a line to runs each time it executes and prints false. The number of
    // lines in runs therefore equals the number of gsettings processes started.
    ASSERT_TRUE (script.replaceWithText (
        "#!/bin/sh\necho run >> '" + runs.getFullPathName() + "'\necho false\n", false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    // The override is removed so the answer has to come from gsettings, and the script's folder is
    // put first on PATH so a gsettings lookup finds it before any system copy.
    const hub::test::ScopedEnvironmentVariable unset ("HUB_REDUCED_MOTION", std::nullopt);
    const hub::test::ScopedEnvironmentVariable path (
        "PATH", (folder.getFullPathName() + ":/usr/bin:/bin").toStdString());

    LinuxSystemSettings settings;
    // prepare starts the query ahead of time; both questions below must be answered from that
    // single run.
    settings.prepare();
    EXPECT_TRUE (settings.prefersReducedMotion());
    EXPECT_TRUE (settings.prefersReducedMotion());

    juce::StringArray lines;
    runs.readLines (lines);
    lines.removeEmptyStrings();
    // Exactly one line means the prepared answer served both calls and no second process ran.
    EXPECT_EQ (lines.size(), 1);
}

TEST (SystemSettings, RefreshRate)
{
    // Empty, non-numeric, negative and implausibly low values such as 1 all fall back to 60 Hz;
    // 144 and fractional rates such as 59.94 pass through unchanged.
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom (""), 60.0);
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom ("144"), 144.0);
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom ("59.94"), 59.94);
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom ("1"), 60.0);
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom ("-120"), 60.0);
    EXPECT_EQ (LinuxSystemSettings::refreshRateFrom ("fast"), 60.0);

    const hub::test::ScopedEnvironmentVariable unset ("HUB_REFRESH_RATE_HZ", std::nullopt);
    // With HUB_REFRESH_RATE_HZ removed, the live object is expected to give the 60 Hz default.
    EXPECT_EQ (LinuxSystemSettings().displayRefreshRateHz(), 60.0);
}

#if ! defined(_WIN32)
// Linux file names are case-sensitive: a folder shown in capitals would be another folder.
TEST (DisplayPaths, keepTheirCaseWhereFileNamesAreCaseSensitive)
{
    // pathForDisplay must return the path character for character, without folding the letters of
    // the folder or file name.
    EXPECT_EQ (hub::platform::pathForDisplay ("/home/Ana/Downloads/drosk-Setup.run"),
               "/home/Ana/Downloads/drosk-Setup.run");
}
#endif
