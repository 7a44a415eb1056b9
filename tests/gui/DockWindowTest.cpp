// Downloads as a person sees them: the real hub signed in against the local service, the stage's INSTALL
// pressed with real X input, the download paused and resumed in the dock at the window's bottom, then the
// downloaded installer run from the stage, the plugin found on disk and uninstalled again.

#include "HubWindowFixture.h"
#include "account/SessionStore.h"
#include "catalog/components/HubDock.h"
#include "ui/FaceWidgets.h"
#include "ui/OmbrixFontCache.h"

#include <DevService.h>
#include <gtest/gtest.h>

using namespace hub::test;

namespace
{
constexpr int chromeHeight = 48;
constexpr const char* account = "dock.user@example.com";
const juce::Colour droskColour{0xffd0574f};
const juce::Colour amber{0xffffb020};

/** Where the stage puts its plate's action buttons for a window size and the page height under the bar
    (the dock, while it shows, takes its height from the page). */
juce::Point<int> actionCentre (const juce::Rectangle<int>& size, int dockHeight,
                               const juce::StringArray& before, const juce::String& word)
{
    const auto w = size.getWidth(), h = size.getHeight() - chromeHeight - dockHeight;
    const auto stageWidth = juce::jmin (w, 1440);
    const auto e = juce::roundToInt ((w - stageWidth) / 2.0);
    const auto o = juce::jmax (0, h - (676 + (h < 900 ? 88 : 176))) / 2;
    const auto u = juce::jmin (juce::jmax (stageWidth - 840, 440), 600);
    const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
    auto x = e + (stageWidth - 28) - u;

    for (const auto& earlier : before)
        x += spacedTextWidth (font, earlier, 1.54f) + 40 + 8;

    return {x + (spacedTextWidth (font, word, 1.54f) + 40) / 2, chromeHeight + o + 608 - 44 + 20};
}

class DockWindow : public HubWindowFixture
{
protected:
    DockWindow()
        : HubWindowFixture ("window-")
        , dataHome ("XDG_DATA_HOME", home.path().getChildFile ("data").getFullPathName().toStdString())
        , userHome ("HOME", home.path().getChildFile ("user").getFullPathName().toStdString())
    {
        home.path().getChildFile ("user").createDirectory();
    }

    juce::File userFolder() const { return home.path().getChildFile ("user"); }

    /** Clicks until the log shows the line `expected` more often than before (a click lost to a window
        being replaced is repeated, as a person would). */
    bool clickUntilLogged (HubProcess& process, juce::Point<int> point, const juce::String& expected)
    {
        const auto before = countLines (expected);
        return clickUntil (
            process, point, [&] { return countLines (expected) > before; }, 4, 8000);
    }

    ScopedEnvironmentVariable dataHome, userHome;
};
} // namespace

TEST_F (DockWindow, APersonDownloadsPausesResumesInstallsAndUninstallsAPlugin)
{
    // Signed in from an earlier run: the stored session is the service's own token for the account.
    service.setOwnedProducts (account, {"drosk"});
    ASSERT_TRUE (hub::saveSession (account, service.signToken (account)));

    // Slow enough to be seen and paused.
    const auto installerPath = juce::String ("/files/installers/drosk-setup.run");
    service.injectFault (installerPath, devservice::Fault::slow (12 * 1024), 0);

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[Stage] library face: DROSK / READY TO INSTALL / INSTALL"); }))
        << log();
    const auto size = sizeOf (hub);

    // INSTALL on the stage: the dock comes up at the bottom with DROSK's colour and a moving bar.
    ASSERT_TRUE (clickUntilLogged (hub, actionCentre (size, 0, {}, "INSTALL"), "[Stage] INSTALL drosk"))
        << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[DownloadBar] phase=downloading bar=shown product=DROSK"); }))
        << log();

    const auto dockTop = size.getHeight() - HubDock::height;
    const auto stripe = juce::Rectangle<int> (24, dockTop + 26, 2, 32);
    const auto bar = HubDock::barBounds (size.getWidth()) + juce::Point<int> (0, dockTop);
    auto image = waitUntilDrawn (hub,
                                 [&] (const juce::Image& shot) {
                                     return countNear (shot, stripe, droskColour, 30) > 50 &&
                                            countNear (shot, bar, droskColour, 30) >= 6;
                                 });
    EXPECT_GT (countNear (image, stripe, droskColour, 30), 50) << "no colour stripe in the dock";
    EXPECT_GE (countNear (image, bar, droskColour, 30), 6) << "no progress drawn in the dock";
    saveScreenshot (image, "dock-downloading");

    // PAUSE in the dock: the line turns amber and RESUME takes PAUSE's place.
    const auto pause = HubDock::pauseBounds (size.getWidth(), "PAUSE") + juce::Point<int> (0, dockTop);
    ASSERT_TRUE (clickUntilLogged (hub, pause.getCentre(), "[DownloadBar] phase=paused")) << log();
    EXPECT_TRUE (logContains ("[Download] paused drosk (the .part stays on disk for a resume)"));
    const auto line = juce::Rectangle<int> (38, dockTop + 48, 200, 13);
    image = waitUntilDrawn (hub,
                            [&] (const juce::Image& shot) { return countNear (shot, line, amber, 40) > 30; });
    EXPECT_GT (countNear (image, line, amber, 40), 30) << "the paused line is not amber";
    saveScreenshot (image, "dock-paused");
    EXPECT_TRUE (userFolder().getChildFile ("Downloads/drosk-setup.run.part").existsAsFile());

    // RESUME at full speed: the rest arrives, DOWNLOAD COMPLETE shows, then the dock goes.
    service.clearFaults();
    const auto resume = HubDock::pauseBounds (size.getWidth(), "RESUME") + juce::Point<int> (0, dockTop);
    ASSERT_TRUE (
        clickUntilLogged (hub, resume.getCentre(), "[Download] resuming drosk from the .part on disk"))
        << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[DownloadBar] phase=completed bar=hidden product=DROSK"); }))
        << log();
    EXPECT_TRUE (userFolder().getChildFile ("Downloads/drosk-setup.run").existsAsFile());
    ASSERT_TRUE (waitFor ([&] { return countLines ("[DownloadBar] phase=hidden") >= 2; })) << log();
    EXPECT_GE (service.lastRequestHeaders (installerPath).indexOfIgnoreCase ("range:"), 0)
        << "the resume did not continue from the partial file";

    // The downloaded installer waits on the stage: OPEN INSTALLER runs it, and the hub finds DROSK on disk.
    ASSERT_TRUE (waitFor (
        [&] { return logContains ("[Stage] library face: DROSK / INSTALLING... / OPEN INSTALLER"); }))
        << log();
    ASSERT_TRUE (
        clickUntilLogged (hub, actionCentre (size, 0, {}, "OPEN INSTALLER"), "[Install] drosk: open ->"))
        << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Install] drosk: watch -> installed"); }, 60000))
        << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Stage] library face: DROSK / INSTALLED / OPEN"); }))
        << log();
    EXPECT_TRUE (userFolder().getChildFile (".vst3/Ombrix DROSK.vst3").isDirectory());

    // UNINSTALL (beside OPEN and RELEASE NOTES): the registered uninstaller removes it again.
    ASSERT_TRUE (clickUntilLogged (hub, actionCentre (size, 0, {"OPEN", "RELEASE NOTES"}, "UNINSTALL"),
                                   "[Uninstall] drosk: launch -> started"))
        << log();
    ASSERT_TRUE (waitFor (
        [&] { return logContains ("[Uninstall] drosk: disk scan no longer finds it - REMOVED"); }, 60000))
        << log();
    EXPECT_FALSE (userFolder().getChildFile (".vst3/Ombrix DROSK.vst3").exists());

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
