/*
 * Tests LinuxDesktopLauncher with a recording script as its opener. Each call's arguments are
 * logged and read back to check that paths, addresses and program arguments reach the child
 * unchanged, each as one argument, and that shell text inside them never runs. Other tests check
 * which addresses are refused, that revealing a file opens its folder, and that missing targets or
 * a missing opener report failure. Each test runs with the working folder moved into the temporary
 * folder, restored afterwards.
 */
#include "platform/linux/LinuxDesktopLauncher.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace hub::platform;

namespace
{
/** A stand-in for xdg-open that records its arguments, each ended by an RS character, one call per line of
 * the log. */
constexpr const char* recorderScript = R"(#!/bin/sh
log="$(dirname "$0")/calls.log"
separator=$(printf '\036')
line=
for argument in "$@"; do line="$line$argument$separator"; done
printf '%s\n' "$line" >> "$log"
)";

/** Runs a test with the working folder inside the temporary folder, so that any injected command's
    side effect ("touch pwned") would land there and be seen. */
struct LauncherTest : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    juce::File recorder = temp.path().getChildFile ("record-open");
    // Must sit beside the recorder, since the script writes calls.log in its own folder.
    juce::File log = temp.path().getChildFile ("calls.log");
    // Captured when the fixture is built, before SetUp changes it, so TearDown can restore it.
    juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();

    void SetUp() override
    {
        ASSERT_TRUE (recorder.replaceWithText (recorderScript, false, false, "\n"));
        ASSERT_TRUE (recorder.setExecutePermission (true));
        ASSERT_TRUE (temp.path().setAsCurrentWorkingDirectory());
    }

    void TearDown() override { previousWorkingFolder.setAsCurrentWorkingDirectory(); }

    /** Waits until the log holds the given number of calls, and returns each call's arguments. */
    std::vector<juce::StringArray> waitForCalls (int count)
    {
        // Five seconds of polling in 10 ms steps.
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            juce::StringArray lines;
            lines.addLines (log.loadFileAsString());
            // With false, only truly empty lines are dropped.
            lines.removeEmptyStrings (false);

            // Returns every logged call as soon as at least count exist, so callers can assert the
            // exact total.
            if (lines.size() >= count)
            {
                std::vector<juce::StringArray> calls;

                for (const auto& line : lines)
                {
                    juce::StringArray arguments;
                    auto rest = line;

                    // Each argument ends with the separator; empty arguments are kept.
                    while (rest.containsChar (0x1e))
                    {
                        arguments.add (
                            rest.upToFirstOccurrenceOf (juce::String::charToString (0x1e), false, false));
                        // Text after the last separator is dropped; "a" followed by two separators
                        // gives "a" and an empty argument.
                        rest = rest.fromFirstOccurrenceOf (juce::String::charToString (0x1e), false, false);
                    }

                    calls.push_back (arguments);
                }

                return calls;
            }

            juce::Thread::sleep (10);
        }

        // On timeout the result is empty, which makes the callers' size assertions fail.
        return {};
    }

    bool nothingInjectedRan() const
    {
        // These are the files the shell text in the tests would create if it ran.
        return ! (temp.path().getChildFile ("pwned")).exists() &&
               ! (temp.path().getChildFile ("pwned2")).exists();
    }
};
} // namespace

TEST_F (LauncherTest, AHostileFileNameArrivesAsOneArgumentAndRunsNothing)
{
    // The name mixes command substitution, both quote kinds, backticks, a semicolon and an
    // ampersand.
    const auto hostile = temp.path().getChildFile ("a$(touch pwned)'\"`touch pwned2`; touch pwned &.txt");
    ASSERT_TRUE (hostile.replaceWithText ("installer"));

    // Extra opener arguments come before the target, so the expected call is the flag, then the
    // path.
    LinuxDesktopLauncher launcher ({recorder.getFullPathName(), "--flag"});
    ASSERT_TRUE (launcher.openFile (hostile));

    const auto calls = waitForCalls (1);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (juce::StringArray{juce::String ("--flag"), hostile.getFullPathName()}));

    // Gives any command that did run a moment to create its file.
    juce::Thread::sleep (100);
    EXPECT_TRUE (nothingInjectedRan());
}

TEST_F (LauncherTest, FoldersAndRevealOpenTheFolder)
{
    const auto file = (temp.path().getChildFile ("sub dir")).getChildFile ("file $(x).wav");
    ASSERT_TRUE (file.create().wasOk());

    LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));
    ASSERT_TRUE (launcher.openFolder (file.getParentDirectory()));
    ASSERT_EQ (waitForCalls (1).size(), 1u); // one at a time, so the log's order is the calls' order
    ASSERT_TRUE (launcher.revealFile (file));

    const auto calls = waitForCalls (2);
    ASSERT_EQ (calls.size(), 2u);
    // Revealing a file opens its parent folder, the same call as opening that folder.
    EXPECT_EQ (calls[0], juce::StringArray (file.getParentDirectory().getFullPathName()));
    EXPECT_EQ (calls[1], juce::StringArray (file.getParentDirectory().getFullPathName()));

    EXPECT_FALSE (launcher.openFile (temp.path().getChildFile ("missing.txt")));
    // A file given to openFolder is refused.
    EXPECT_FALSE (launcher.openFolder (file));
    EXPECT_FALSE (launcher.revealFile (temp.path().getChildFile ("missing.txt")));
}

TEST_F (LauncherTest, OnlyHttpAddressesAreOpened)
{
    LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));

    // Each is not http or https, has no host, or holds a space, line break, control character or
    // leading space.
    const char* refused[]{"",
                          "javascript:alert(1)",
                          "file:///etc/passwd",
                          "ftp://example.com/",
                          "ombrixhub://auth",
                          "https://",
                          "http:///path",
                          "https://exa mple.com/",
                          "https://example.com/\n--help",
                          "https://example.com/\x1b[31m",
                          " https://example.com/",
                          "httpx://example.com"};

    for (const auto* address : refused)
        EXPECT_FALSE (launcher.openUrl (address)) << address;

    // Shell metacharacters in an otherwise valid https address are allowed and must arrive as one
    // untouched argument.
    const juce::String accepted =
        "https://accounts.example.com/o/oauth2?state=a$(touch${IFS}pwned)&x=;touch${IFS}pwned2;'\"`";
    ASSERT_TRUE (launcher.openUrl (accepted));
    ASSERT_EQ (waitForCalls (1).size(), 1u);
    // The scheme matches without regard to case.
    ASSERT_TRUE (launcher.openUrl ("HTTP://example.com"));

    const auto calls = waitForCalls (2);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], juce::StringArray (accepted));
    EXPECT_EQ (calls[1], juce::StringArray ("HTTP://example.com"));

    juce::Thread::sleep (100);
    EXPECT_TRUE (nothingInjectedRan());
}

TEST_F (LauncherTest, MailLinksToOnePlainAddressAreOpenedAndNothingElse)
{
    LinuxDesktopLauncher launcher (juce::StringArray (recorder.getFullPathName()));

    // Refused: no address, a missing local part or domain, a domain without a dot or with an empty
    // label, query parts, several recipients, a leading hyphen, spaces, line breaks, shell text
    // and other schemes.
    const char* refused[]{"mailto:",
                          "mailto:support",
                          "mailto:@ombrix.audio",
                          "mailto:support@",
                          "mailto:support@localhost",
                          "mailto:support@ombrix.audio?attach=/etc/passwd",
                          "mailto:support@ombrix.audio?subject=x&body=y",
                          "mailto:a@ombrix.audio,b@ombrix.audio",
                          "mailto:support@ombrix..audio",
                          "mailto:-flag@ombrix.audio",
                          "mailto:support@ombrix.audio\n--help",
                          "mailto:sup port@ombrix.audio",
                          "mailto:$(touch pwned)@ombrix.audio",
                          "mailtox:support@ombrix.audio",
                          "news:support@ombrix.audio",
                          "callto:support@ombrix.audio"};

    for (const auto* address : refused)
        EXPECT_FALSE (launcher.openUrl (address)) << address;

    ASSERT_TRUE (launcher.openUrl ("mailto:support@ombrix.audio"));
    ASSERT_EQ (waitForCalls (1).size(), 1u);
    // An upper-case scheme, dots, a plus and a hyphenated subdomain are all allowed.
    ASSERT_TRUE (launcher.openUrl ("MAILTO:First.Last+hub@mail.ombrix-audio.com"));

    const auto calls = waitForCalls (2);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], juce::StringArray ("mailto:support@ombrix.audio"));
    EXPECT_EQ (calls[1], juce::StringArray ("MAILTO:First.Last+hub@mail.ombrix-audio.com"));
    EXPECT_TRUE (nothingInjectedRan());
}

TEST_F (LauncherTest, ProgramsStartWithTheirArgumentsAsGiven)
{
    // An opener that cannot run shows that startProgram starts the given program itself.
    LinuxDesktopLauncher launcher (juce::StringArray ("/nonexistent/opener"));
    // An argument with a space, an empty one, shell text and embedded quotes must all come back
    // exactly.
    const juce::StringArray arguments{"/S", "two words", "", "$(touch pwned)", "--x=\"y\""};
    ASSERT_TRUE (launcher.startProgram (recorder, arguments));

    const auto calls = waitForCalls (1);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], arguments);
    EXPECT_TRUE (nothingInjectedRan());

    // A program that does not exist is reported as a failure.
    EXPECT_FALSE (launcher.startProgram (temp.path().getChildFile ("missing-uninstaller"), {}));
}

TEST_F (LauncherTest, AMissingOpenerReportsFailure)
{
    // No program has this name, so every open call must fail.
    LinuxDesktopLauncher launcher (juce::StringArray ("hub-no-such-opener-program"));
    EXPECT_FALSE (launcher.openFolder (temp.path()));
    EXPECT_FALSE (launcher.openUrl ("https://example.com/"));
}
