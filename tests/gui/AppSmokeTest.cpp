// Starts the real hub under the test command's X server, as a user would, with a private support folder.

#include "GuiWait.h"
#include "HubProcess.h"
#include "HubWindowFixture.h"
#include "PixelChecks.h"
#include "X11Probe.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace hub::test;

namespace
{
constexpr int startTimeoutMs = 30000;

using hub::test::waitFor;

class RunningHub : public ::testing::Test
{
protected:
    RunningHub()
        : configHome ("XDG_CONFIG_HOME", home.path().getChildFile ("config").getFullPathName().toStdString())
        , runtimeDir ("XDG_RUNTIME_DIR", home.path().getChildFile ("run").getFullPathName().toStdString())
        , apiBase ("API_BASE_URL", "http://127.0.0.1:9/?key=hidden")
    {
        home.path().getChildFile ("run").createDirectory();
        ::chmod (home.path().getChildFile ("run").getFullPathName().toRawUTF8(), 0700);
    }

    juce::File logFile() const { return home.path().getChildFile ("config/Ombrix/hub-lite.log"); }

    juce::String log() const { return logFile().loadFileAsString(); }

    bool logContains (const juce::String& text) const { return log().contains (text); }

    bool start (HubProcess& process, const juce::StringArray& extraArguments = {})
    {
        juce::StringArray arguments{HUB_APP_BINARY};
        arguments.addArray (extraArguments);
        return process.start (arguments);
    }

    std::optional<unsigned long> windowOf (HubProcess& process)
    {
        return x11.findViewableWindow ("OMBRIX HUB", (long) process.pid());
    }

    /** Presses the window's close button (again and again, see HubWindowFixture) and waits for the program
        to end; its exit code. */
    std::optional<int> closeAndWaitForExit (HubProcess& process, unsigned long window)
    {
        return hub::test::closeAndWaitForExit (
            process, x11, [window] { return window; }, startTimeoutMs);
    }

    TemporaryFolder home;
    ScopedEnvironmentVariable configHome, runtimeDir, apiBase;
    X11Probe x11;
};
} // namespace

TEST_F (RunningHub, StartsLogsForwardsSecondLaunchesAndClosesCleanly)
{
    ASSERT_TRUE (x11.connected()) << "the GUI tests need an X server (scripts/test runs them under Xvfb)";

    HubProcess hub;
    ASSERT_TRUE (start (hub));

    std::optional<unsigned long> window;
    ASSERT_TRUE (waitFor ([&] { return (window = windowOf (hub)).has_value(); }, startTimeoutMs)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Boot] window up"); }, startTimeoutMs));

    const auto startLog = log();
    EXPECT_TRUE (startLog.contains ("OMBRIX HUB lite (W-HUB-PAR2 EK)"));
    EXPECT_TRUE (startLog.contains ("ms] [Boot] Ombrix Hub lite 0.13.9.14 (W-HUB-BUILD1) - /"));
    EXPECT_TRUE (startLog.contains ("ms] [Config] apiBaseURL=http://127.0.0.1:9/?<redacted> (env)"));
    EXPECT_TRUE (startLog.contains ("ms] [Config] googleStartURL=https://"));
    EXPECT_TRUE (startLog.contains ("/api/googleStart (fallback)"));
    EXPECT_TRUE (startLog.contains ("hub-config.json (absent)"));
    EXPECT_TRUE (startLog.contains ("[Config] sessionStore=" + home.path().getFullPathName()));
    EXPECT_TRUE (startLog.contains ("[Icon] window icon bound from resource 101 big=32px small=16px"));

    // The window manager is offered the hub's picture: an orange ring and dot on near-black, 32 pixels
    // wide (the toolkit offers one size here; the manager scales it for its smaller places).
    const auto icons = x11.windowIcons (*window);
    ASSERT_FALSE (icons.empty()) << "the window offers no icon";
    EXPECT_EQ (icons[0].getWidth(), 32);
    EXPECT_GE (countNear (icons[0], icons[0].getBounds(), juce::Colour (0xfff26d3d), 60), 30);
    EXPECT_GE (countNear (icons[0], icons[0].getBounds(), juce::Colour (0xff17181c), 40), 30);
    EXPECT_FALSE (startLog.contains ("key=hidden"));

    // A second launch with a sign-in link hands it over and ends; the running hub logs it without its query.
    HubProcess second;
    ASSERT_TRUE (start (second, {"ombrixhub://auth?code=secret-code&state=secret-state"}));
    EXPECT_EQ (second.waitForExit (startTimeoutMs), 0);
    EXPECT_TRUE (waitFor ([&] { return logContains ("[Google] deep link dropped: no flow in the air"); },
                          startTimeoutMs));
    EXPECT_TRUE (logContains ("[Instance] second instance -> ombrixhub://auth?<redacted>"));
    EXPECT_FALSE (logContains ("secret-code"));
    EXPECT_FALSE (logContains ("secret-state"));

    // A plain relaunch brings the window back.
    HubProcess third;
    ASSERT_TRUE (start (third));
    EXPECT_EQ (third.waitForExit (startTimeoutMs), 0);
    EXPECT_TRUE (
        waitFor ([&] { return logContains ("[Tray] open (relaunch) -> window back"); }, startTimeoutMs));
    EXPECT_TRUE (logContains ("[Instance] second instance -> (no argument)"));

    // Without a notification-area icon the close button quits.
    EXPECT_TRUE (logContains ("[Tray] no icon - X keeps its old meaning (quit)"));
    EXPECT_EQ (closeAndWaitForExit (hub, *window), 0) << log();

    // The instance is free again once the first hub has gone.
    HubProcess next;
    ASSERT_TRUE (start (next, {"--no-intro"}));
    ASSERT_TRUE (waitFor ([&] { return windowOf (next).has_value(); }, startTimeoutMs));
    EXPECT_TRUE (waitFor ([&] { return logContains ("[Instance] launched with an argument -> --no-intro"); },
                          startTimeoutMs));
    EXPECT_EQ (closeAndWaitForExit (next, *windowOf (next)), 0);
}

TEST_F (RunningHub, HubsOfSeparateRuntimeFoldersDoNotStopEachOther)
{
    ASSERT_TRUE (x11.connected());

    HubProcess first;
    ASSERT_TRUE (start (first));
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Boot] window up"); }, startTimeoutMs)) << log();

    // A second user session of the hub, as the demo runs one: its own support and runtime folders.
    TemporaryFolder otherHome;
    const auto otherRuntime = otherHome.path().getChildFile ("run");
    otherRuntime.createDirectory();
    ::chmod (otherRuntime.getFullPathName().toRawUTF8(), 0700);
    const auto otherLog = otherHome.path().getChildFile ("config/Ombrix/hub-lite.log");

    HubProcess second;
    {
        ScopedEnvironmentVariable config (
            "XDG_CONFIG_HOME", otherHome.path().getChildFile ("config").getFullPathName().toStdString());
        ScopedEnvironmentVariable runtime ("XDG_RUNTIME_DIR", otherRuntime.getFullPathName().toStdString());
        ASSERT_TRUE (start (second));
    }

    EXPECT_TRUE (
        waitFor ([&] { return otherLog.loadFileAsString().contains ("[Boot] window up"); }, startTimeoutMs));
    EXPECT_TRUE (second.isRunning());
    EXPECT_TRUE (first.isRunning());

    second.kill();
    first.kill();
}

TEST_F (RunningHub, StartsAndTakesLaunchesWithARuntimeFolderPastTheSocketAddressLimit)
{
    ASSERT_TRUE (x11.connected());

    // A checkout under a long path gives the demo such a runtime folder; the hub used to take itself for a
    // second instance there and quit without a window.
    auto deep = home.path().getChildFile ("run");

    while (deep.getFullPathName().length() < 140)
        deep = deep.getChildFile ("a-checkout-folder-with-a-long-name");

    ASSERT_TRUE (deep.createDirectory());
    ASSERT_EQ (::chmod (deep.getFullPathName().toRawUTF8(), 0700), 0);
    ScopedEnvironmentVariable runtime ("XDG_RUNTIME_DIR", deep.getFullPathName().toStdString());

    HubProcess hub;
    ASSERT_TRUE (start (hub));
    std::optional<unsigned long> window;
    ASSERT_TRUE (waitFor ([&] { return (window = windowOf (hub)).has_value(); }, startTimeoutMs)) << log();
    EXPECT_FALSE (logContains ("single instance unavailable"));

    HubProcess second;
    ASSERT_TRUE (start (second, {"ombrixhub://auth?code=c&state=s"}));
    EXPECT_EQ (second.waitForExit (startTimeoutMs), 0);
    EXPECT_TRUE (
        waitFor ([&] { return logContains ("[Instance] second instance -> ombrixhub://auth?<redacted>"); },
                 startTimeoutMs));

    EXPECT_EQ (closeAndWaitForExit (hub, *window), 0) << log();
}
