// The Windows hub under Wine, on the test command's X server, driven like a person with X input against the
// local service of this process. Runs when scripts/test-windows names the Windows build's executable
// (HUB_WINDOWS_HUB_EXE) and its Wine prefix (WINEPREFIX); skipped otherwise.

#include "HubWindowFixture.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

using namespace hub::test;

namespace
{
constexpr int limitMs = 60000;

// The window is drawn by Windows' repaint path, which under Wine gets no vertical blank: what the screen
// shows is checked on its pixels, never taken from the log.
const juce::Colour sendButtonWhite (0xffffffff);
const juce::Colour chromeBarLine (0xff26282e);

/** The sign-in card's SEND LOGIN CODE button: a white bar of 440 by 32 pixels, seen as at least 20 rows
    holding a white run of 400 pixels. Counting white pixels alone would take a product's large white name
    on the signed-in stage for the card. */
bool showsTheSignInCard (const juce::Image& shot)
{
    int rowsWithTheBar = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
    {
        int run = 0, longest = 0;

        for (int x = 0; x < shot.getWidth(); ++x)
        {
            run = near (shot.getPixelAt (x, y), sendButtonWhite, 10) ? run + 1 : 0;
            longest = juce::jmax (longest, run);
        }

        if (longest >= 400)
            ++rowsWithTheBar;
    }

    return rowsWithTheBar >= 20;
}

/** The signed-in view: the chrome bar's bottom line across the window's width, and no sign-in card. */
bool showsTheSignedInView (const juce::Image& shot)
{
    const juce::Rectangle<int> barLine (0, 47, shot.getWidth(), 1);
    return countNear (shot, barLine, chromeBarLine, 10) > shot.getWidth() * 3 / 4 &&
           ! showsTheSignInCard (shot);
}

juce::String environmentValue (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

class WineWindow : public HubWindowFixture
{
protected:
    WineWindow()
        : HubWindowFixture ("wine-")
    {
    }

    void SetUp() override
    {
        if (environmentValue ("HUB_WINDOWS_HUB_EXE").isEmpty() || environmentValue ("WINEPREFIX").isEmpty())
            GTEST_SKIP() << "scripts/test-windows runs these with the Windows build";

        HubWindowFixture::SetUp();
        ASSERT_TRUE (supportFolder().deleteRecursively());
    }

    juce::StringArray hubCommand() const override
    {
        return {wineProgram(), environmentValue ("HUB_WINDOWS_HUB_EXE")};
    }

    // Programs are started without a search of PATH.
    static juce::String wineProgram() { return "/usr/bin/wine"; }

    // Wine gives a program the prefix's own %APPDATA%, whatever the environment says.
    juce::File supportFolder() const override
    {
        const auto user = environmentValue ("USER").isNotEmpty() ? environmentValue ("USER") : "root";
        return juce::File (environmentValue ("WINEPREFIX"))
            .getChildFile ("drive_c/users/" + user + "/AppData/Roaming/Ombrix");
    }

    bool logShows (const juce::String& text)
    {
        return waitFor ([&] { return logContains (text); }, limitMs);
    }

    /** Chooses QUIT in the menu of the hub's notification-area icon, as a person would: Wine shows the
        icons in a tray window of its own, the hub's first at its top left; a right click opens the menu,
        whose last entry is QUIT. */
    bool quitFromTheTray()
    {
        const auto tray = x11.findViewableWindow ("Wine System Tray", X11Probe::anyProcess);

        if (! tray.has_value() || ! driver.clickAt (*tray, {8, 8}, 3))
            return false;

        juce::Thread::sleep (700); // the menu takes the keyboard once it is up
        return driver.key ("Up") && driver.key ("Return");
    }
};
} // namespace

TEST_F (WineWindow, StartsSignsInWithTheKeyboardTakesASecondLaunchAndClosesCleanly)
{
    // The first launch plays the intro, as a person's does; it must end and leave the card usable.
    const hub::test::ScopedEnvironmentVariable intro ("HUB_INTRO", "on");
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (logShows ("[Boot] window up")) << log();
    ASSERT_TRUE (logShows ("[Intro] begin lands=1")) << log();
    ASSERT_TRUE (logShows ("[Intro] frames=")) << log();

    const auto startLog = log();
    EXPECT_TRUE (startLog.contains ("[Boot] Ombrix Hub lite 0.13.9.14 (W-HUB-BUILD1) - "));
    EXPECT_TRUE (startLog.contains ("[Config] apiBaseURL=" + service.baseUrl()));
    EXPECT_TRUE (startLog.contains ("[Config] sessionStore="));
    const auto card = waitUntilDrawn (hub, showsTheSignInCard);
    saveScreenshot (card, "sign-in");
    EXPECT_TRUE (showsTheSignInCard (card)) << "the card is not on the screen after the intro";

    ASSERT_TRUE (signInWithCode (hub, "wine@ombrix.test")) << log();
    EXPECT_TRUE (supportFolder().getChildFile ("hub-session.dat").existsAsFile());
    // The signed-in view opens on the account's products, read from the service.
    EXPECT_TRUE (logShows ("[Shell] page -> MY PRODUCTS")) << log();
    EXPECT_TRUE (logShows ("[Catalog] ownedProducts -> ")) << log();
    // Drawn without the window being exposed again (minimised and restored, or covered and uncovered).
    const auto signedIn = waitUntilDrawn (hub, showsTheSignedInView);
    saveScreenshot (signedIn, "signed-in");
    EXPECT_TRUE (showsTheSignedInView (signedIn)) << "the screen does not show the signed-in view";

    // A second launch with a link hands it over to the running hub and ends.
    HubProcess second;
    ASSERT_TRUE (second.start (
        {wineProgram(), environmentValue ("HUB_WINDOWS_HUB_EXE"), "ombrixhub://auth?code=x&state=y"}));
    EXPECT_EQ (second.waitForExit (limitMs), 0);
    EXPECT_TRUE (logShows ("[Instance] second instance -> ombrixhub://auth?<redacted>")) << log();

    // With its icon in the notification area, the close button keeps the hub running; QUIT in the icon's
    // menu ends it.
    ASSERT_TRUE (logContains ("[Tray] icon added")) << log();
    EXPECT_TRUE (x11.requestClose (windowOf (hub)));
    EXPECT_TRUE (logShows ("[Tray] close -> window hidden, process stays")) << log();
    EXPECT_TRUE (hub.isRunning());

    for (int attempt = 0; attempt < 3 && ! logContains ("[Tray] QUIT -> real exit"); ++attempt)
        quitFromTheTray() && waitFor ([&] { return logContains ("[Tray] QUIT -> real exit"); }, 5000);

    EXPECT_TRUE (logContains ("[Tray] menu -> QUIT")) << log();
    EXPECT_EQ (hub.waitForExit (limitMs), 0) << log();
}
