// A person updates the hub through its window: the local service publishes a newer hub, the update bar and
// overlay appear, and real X clicks take the installer through download, both checks and the launcher. The
// launcher's opener is a recording script in place of xdg-open, and the local service's hub installer
// writes down its runs.

#include "HubWindowFixture.h"

#include <DevData.h>
#include <DevService.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace hub::test;

namespace
{
constexpr int limitMs = 30000;
const juce::Colour white{0xffffffff};
const juce::Colour accentColour{0xff81e3ff};
const juce::Colour failureRed{0xffff5252};

using hub::test::waitFor;

/** A primary button's fill: white, or the accent while the pointer is over it. */
bool isWhite (juce::Colour c)
{
    const auto accent =
        std::abs (c.getRed() - 0x81) + std::abs (c.getGreen() - 0xe3) + std::abs (c.getBlue() - 0xff) < 24;
    return accent || (c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240);
}

/** The bounds of the white (or hovered) button inside an area (the primary action of a card); empty when
 * none. */
juce::Rectangle<int> whiteButtonIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Rectangle<int> found;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        int run = 0;

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            run = isWhite (image.getPixelAt (x, y)) ? run + 1 : 0;

            // A run this long is a button's fill, never a letter.
            if (run >= 24)
            {
                const juce::Rectangle<int> spot (x - run + 1, y, run, 1);
                found = found.isEmpty() ? spot : found.getUnion (spot);
            }
        }
    }

    return found;
}

class UpdateWindow : public HubWindowFixture
{
protected:
    // The update tests never sign in with Google, so the hub gets no Google start page.
    UpdateWindow()
        : HubWindowFixture ("update-", makeServiceOptions(), false)
        , dataHome ("XDG_DATA_HOME", home.path().getChildFile ("data").getFullPathName().toStdString())
        , path ("PATH", (home.path().getChildFile ("bin").getFullPathName() + ":" +
                         juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"))
                            .toStdString())
    {
        // Downloads go to a folder of this test, and the desktop's opener only writes down what it was given.
        home.path().getChildFile ("config").createDirectory();
        home.path()
            .getChildFile ("config/user-dirs.dirs")
            .replaceWithText ("XDG_DOWNLOAD_DIR=\"" + downloads().getFullPathName() + "\"\n");
        const auto opener = home.path().getChildFile ("bin/xdg-open");
        opener.getParentDirectory().createDirectory();
        opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + openedList().getFullPathName() +
                                    "'\n",
                                false, false, "\n");
        ::chmod (opener.getFullPathName().toRawUTF8(), 0755);
    }

    static devservice::DevService::Options makeServiceOptions()
    {
        auto options = serviceWithoutLargeFile();
        options.hubVersion.latest = "0.14.0";
        options.hubVersion.build = "2";
        return options;
    }

    juce::File downloads() const { return home.path().getChildFile ("dl"); }
    juce::File openedList() const { return home.path().getChildFile ("opened.txt"); }

    // The local service's hub installer writes down each run of itself here.
    juce::File installerRuns() const
    {
        return home.path().getChildFile ("data/ombrix/hub-installer-runs.txt");
    }

    /** The bottom band the shell keeps for the update bar. */
    static juce::Rectangle<int> barBand (const juce::Image& image)
    {
        return {image.getWidth() / 2, image.getHeight() - 96, image.getWidth() / 2, 96};
    }

    void closeHub (HubProcess& process)
    {
        for (int waited = 0; waited < limitMs && process.isRunning(); waited += 2000)
        {
            if (const auto window = windowOf (process))
                x11.requestClose (window);

            process.waitForExit (2000);
        }

        if (process.isRunning())
            process.kill();
    }

    /** Pixels of a colour in the update bar's band. */
    static int bandPixels (const juce::Image& image, juce::Colour colour)
    {
        return countNear (image, barBand (image), colour, 30);
    }

    /** The bar while the installer downloads: a progress track filling with the accent, and no button. */
    static bool barShowsProgress (const juce::Image& image)
    {
        return whiteButtonIn (image, barBand (image)).isEmpty() && bandPixels (image, accentColour) > 12;
    }

    /** The bar once the installer was opened: its status line in the accent, and no button. */
    static bool barShowsOpened (const juce::Image& image)
    {
        return whiteButtonIn (image, barBand (image)).isEmpty() && bandPixels (image, accentColour) > 40;
    }

    /** The bar after a failure: its status line and the RETRY button's outline in red. */
    static bool barShowsFailure (const juce::Image& image) { return bandPixels (image, failureRed) > 150; }

    ScopedEnvironmentVariable dataHome, path;
};
} // namespace

TEST_F (UpdateWindow, APersonDownloadsChecksAndOpensTheNewHub)
{
    // Slow enough that the progress can be seen.
    service.injectFault ("/files/" + devservice::hubInstallerPath(), devservice::Fault::slow (400 * 1024), 1);

    HubProcess hub;
    ASSERT_TRUE (launch (hub, {"--no-intro"})) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Update] overlay SHOWN"); })) << log();

    // The overlay covers the window; its white UPDATE button spans the card, REMIND ME LATER sits under it.
    auto image = waitUntilDrawn (hub, [] (const juce::Image& i)
                                 { return ! whiteButtonIn (i, i.getBounds()).isEmpty(); });
    saveScreenshot (image, "overlay");
    const auto update = whiteButtonIn (image, image.getBounds());
    ASSERT_GT (update.getWidth(), 400) << log();
    ASSERT_TRUE (click (hub, {image.getWidth() / 2, update.getY() + 32 + 12 + 7}));
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[Update] REMIND ME LATER -- overlay silenced until "); }))
        << log();

    // The bar stays, with DOWNLOAD and LATER.
    image = waitUntilDrawn (hub,
                            [] (const juce::Image& i) { return ! whiteButtonIn (i, barBand (i)).isEmpty(); });
    saveScreenshot (image, "bar-available");
    auto primary = whiteButtonIn (image, barBand (image));
    ASSERT_FALSE (primary.isEmpty()) << log();
    ASSERT_TRUE (click (hub, primary.getCentre()));
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Content] installer starting"); })) << log();
    image = waitUntilDrawn (hub, barShowsProgress);
    EXPECT_TRUE (barShowsProgress (image))
        << "no progress drawn in the bar (" << bandPixels (image, accentColour) << " accent pixels)";
    saveScreenshot (image, "bar-downloading");

    ASSERT_TRUE (waitFor ([&] { return logContains ("[Update] installer downloaded -> "); })) << log();
    image = waitUntilDrawn (hub,
                            [] (const juce::Image& i) { return ! whiteButtonIn (i, barBand (i)).isEmpty(); });
    saveScreenshot (image, "bar-downloaded");
    primary = whiteButtonIn (image, barBand (image));
    ASSERT_TRUE (click (hub, primary.getCentre()));

    const auto installer = downloads().getChildFile ("OmbrixHubSetup-0.13.9.14.run");
    ASSERT_TRUE (waitFor (
        [&] { return logContains ("[Update] user opened the installer: " + installer.getFullPathName()); }))
        << log();
    EXPECT_TRUE (logContains ("[Update] gate=digest PASS -- sha256 "));
    EXPECT_TRUE (logContains ("[Update] gate=signature PASS -- "));
    // The checked file itself was started, once, and not handed to the desktop's opener.
    ASSERT_TRUE (waitFor ([&] { return installerRuns().existsAsFile(); }));
    EXPECT_EQ (juce::StringArray::fromLines (installerRuns().loadFileAsString().trim()),
               juce::StringArray ("Ombrix Hub 0.13.9.14 installer ran: " + installer.getFullPathName()));
    EXPECT_FALSE (openedList().existsAsFile());
    image = waitUntilDrawn (hub, barShowsOpened);
    EXPECT_TRUE (barShowsOpened (image)) << "the bar does not say the installer was opened ("
                                         << bandPixels (image, accentColour) << " accent pixels)";
    saveScreenshot (image, "bar-opened");

    closeHub (hub);
}

TEST_F (UpdateWindow, AMandatoryUpdateWithoutAChecksumIsNeverOpened)
{
    devservice::HubVersionRow row;
    row.latest = "0.14.0";
    row.floor = "0.14.0";
    row.publishSha256 = false;
    service.setHubVersion (row);

    HubProcess hub;
    ASSERT_TRUE (launch (hub, {"--no-intro"})) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Update] overlay SHOWN"); })) << log();
    auto image = waitUntilDrawn (hub, [] (const juce::Image& i)
                                 { return ! whiteButtonIn (i, i.getBounds()).isEmpty(); });
    saveScreenshot (image, "overlay-mandatory");
    const auto update = whiteButtonIn (image, image.getBounds());
    ASSERT_TRUE (click (hub, update.getCentre()));

    ASSERT_TRUE (waitFor ([&] { return logContains ("[Update] update failed, overlay released: "); }))
        << log();
    EXPECT_TRUE (logContains ("[Update] UPDATE pressed on the launch overlay"));
    EXPECT_TRUE (logContains ("[Update] gate=digest REFUSED -- the server published no sha256"));
    image = waitUntilDrawn (hub, barShowsFailure);
    EXPECT_TRUE (barShowsFailure (image))
        << "the bar does not show the failure (" << bandPixels (image, failureRed) << " red pixels)";
    saveScreenshot (image, "bar-failed");
    EXPECT_FALSE (openedList().existsAsFile());
    EXPECT_FALSE (installerRuns().existsAsFile());

    closeHub (hub);
}
