// A person signed in to the hub's window visits the manage and system pages with real X input: DOWNLOADS,
// UPDATES (where, once the service publishes newer versions, UPDATE ALL queues them), SETTINGS (where the
// intro switch writes the preference, and SIGN OUT ends the account's downloads) and SUPPORT (whose e-mail
// card hands a mail link to the desktop).
// The real binary runs under the test command's X server against the local service in this process.

#include "HubWindowFixture.h"
#include "ui/FaceWidgets.h"
#include "ui/HubButtons.h"
#include "ui/HubChromeBar.h"
#include "ui/HubPages.h"
#include "ui/OmbrixFontCache.h"
#include "ui/PageBlocks.h"

#include <DevService.h>
#include <gtest/gtest.h>

using namespace hub::test;

namespace
{
constexpr int limitMs = 30000;
constexpr int barHeight = 48;
constexpr const char* owner = "pages.user@example.com";

const juce::Colour accent{0xff81e3ff};
const juce::Colour white{0xffffffff};

/** Where the page frame puts its parts in a window of a size (the page starts under the chrome bar). */
struct PagePlaces
{
    int width = 0;
    int shift = 0; ///< how far a subtitle moves the rows under the title down (PageBase::subtitleRoom)

    /** The chip of a page word, the first of its group at the left. */
    juce::Rectangle<int> chip (const juce::StringArray& wordsBefore, const juce::String& word) const
    {
        const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (10.0f, 1.2f);
        auto x = PageBase::margin;

        for (const auto& before : wordsBefore)
            x += spacedTextWidth (font, before, 1.2f) + 24 + 12;

        return {x, barHeight + PageBase::chipsY + shift, spacedTextWidth (font, word, 1.2f) + 24, 27};
    }

    juce::Rectangle<int> refresh (const juce::String& text = "REFRESH") const
    {
        const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
        const auto w = spacedTextWidth (font, text, 1.54f) + 40;
        return {width - PageBase::margin - w, barHeight + PageBase::refreshY + shift, w, 40};
    }

    juce::Rectangle<int> title() const
    {
        return {PageBase::margin, barHeight + PageBase::titleY, width / 2, 90};
    }

    /** SETTINGS' SIGN OUT, the muted word after EDIT ACCOUNT in the third block of the stack (under the
        ACCOUNT label and the EMAIL row, 8 below them). */
    juce::Rectangle<int> settingsSignOut() const
    {
        const auto rowTop = barHeight + PageBase::stackY + 47 + 46 + 8;
        const auto editWidth = PageDrawing::textWidth (HubActionButton::labelFont(), "EDIT ACCOUNT") + 36;
        const auto wordWidth = PageDrawing::textWidth (HubMutedTextButton::labelFont(), "SIGN OUT") + 4;
        return {PageBase::margin + editWidth + 16 + 8, rowTop + 16, wordWidth, 15};
    }

    /** The first button of a button row placed first in the stack. */
    juce::Rectangle<int> firstStackButton (const juce::String& text, bool noticeShows) const
    {
        const auto top = barHeight + PageBase::stackY + shift + (noticeShows ? PageBase::noticeShift : 0);
        const auto w = PageDrawing::textWidth (HubActionButton::labelFont(), text) + 36;
        return {PageBase::margin, top + 8, w, 32};
    }
};

class PagesWindow : public HubWindowFixture
{
protected:
    PagesWindow()
        : HubWindowFixture ("window-pages-")
        , userHome ("HOME", home.path().getChildFile ("user").getFullPathName().toStdString())
    {
    }

    /** Puts a plugin's bundle with a version into the per-user VST3 folder. */
    void installPlugin (const juce::String& bundle, const juce::String& version)
    {
        const auto info =
            home.path().getChildFile ("user/.vst3/" + bundle + ".vst3/Contents/Resources/moduleinfo.json");
        ASSERT_TRUE (info.getParentDirectory().createDirectory());
        ASSERT_TRUE (
            info.replaceWithText ("{ \"Name\": \"" + bundle + "\", \"Version\": \"" + version + "\" }"));
    }

    /** The desktop's opener is a stand-in that notes what it was asked to open. */
    void useRecordingOpener()
    {
        const auto tools = home.path().getChildFile ("tools");
        tools.createDirectory();
        const auto opener = tools.getChildFile ("xdg-open");
        ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                 opened().getFullPathName() + "'\n",
                                             false, false, "\n"));
        ASSERT_TRUE (opener.setExecutePermission (true));
        path.emplace ("PATH", (tools.getFullPathName() + ":" +
                               juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"))
                                  .toStdString());
    }

    juce::File opened() const { return home.path().getChildFile ("opened.txt"); }

    /** Clicks a point until something the click causes has happened (a click lost to a replaced window,
        or to a page being built under it, is repeated as a person would), with one last look at the end. */
    template <typename Done>
    bool clickUntil (HubProcess& process, juce::Point<int> point, Done done, int attempts = 5)
    {
        return HubWindowFixture::clickUntil (process, point, done, attempts, limitMs / attempts) || done();
    }

    /** Signs in with an e-mailed code, as a person does. */
    void signIn (HubProcess& process)
    {
        ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
        ASSERT_TRUE (signInWithCode (process, owner)) << log();
        ASSERT_TRUE (waitFor ([&] { return logContains ("[Shell] page -> MY PRODUCTS"); })) << log();
    }

    /** Clicks a chrome word until its page was shown. */
    bool openByWord (HubProcess& process, hub::Nav nav, const char* pageWord)
    {
        const auto line = juce::String ("[Shell] page -> ") + pageWord;
        const auto before = countLines (line);
        const auto target =
            HubChromeBar::navWordBounds (sizeOf (process).getWidth(), nav).getCentre().withY (26);
        return clickUntil (process, target, [&] { return countLines (line) > before; });
    }

    /** Clicks a sibling chip until its page was shown. */
    bool openByChip (HubProcess& process, juce::Rectangle<int> chip, const char* pageWord)
    {
        const auto line = juce::String ("[Shell] page -> ") + pageWord;
        const auto before = countLines (line);
        return clickUntil (process, chip.getCentre(), [&] { return countLines (line) > before; });
    }

    /** A capture once two in a row are the same: the window has painted what the last click changed. */
    juce::Image settledCapture (HubProcess& process)
    {
        juce::Image last;
        return waitUntilDrawn (process,
                               [&] (const juce::Image& shot)
                               {
                                   const auto same = last.isValid() && sameImage (shot, last);
                                   last = shot.createCopy();
                                   return same;
                               });
    }

    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        const juce::Image::BitmapData left (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData right (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (left.getLinePointer (y), right.getLinePointer (y),
                             (size_t) (a.getWidth() * left.pixelStride)) != 0)
                return false;

        return true;
    }

    /** The page's white display title is drawn. */
    static bool titleDrawn (const juce::Image& shot, const PagePlaces& places)
    {
        return countNear (shot, places.title(), white, 30) > 600;
    }

    ScopedEnvironmentVariable userHome;
    std::optional<ScopedEnvironmentVariable> path;
};

TEST_F (PagesWindow, APersonVisitsTheManageAndSystemPagesRunsUpdateAllAndSwitchesTheIntroOff)
{
    service.setOwnedProducts (owner, {"drosk", "drum-forge"});
    installPlugin ("DROSK", "2.3.1");
    installPlugin ("VARNEL", "1.2.0");
    useRecordingOpener();

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);

    const auto size = sizeOf (hub);
    const PagePlaces places{size.getWidth()};
    // DOWNLOADS, and UPDATES while updates are pending, have a subtitle under the title.
    const PagePlaces subtitled{size.getWidth(), PageBase::subtitleRoom};

    // MANAGE opens DOWNLOADS: the title, the selected DOWNLOADS chip and the rows of the account's products.
    ASSERT_TRUE (openByWord (hub, hub::Nav::manage, "DOWNLOADS")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] DOWNLOADS built"); })) << log();
    const auto downloadsChip = subtitled.chip ({}, "DOWNLOADS");
    auto image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return titleDrawn (shot, places); });
    EXPECT_TRUE (titleDrawn (image, places)) << "no DOWNLOADS title drawn";
    EXPECT_GT (countNear (image, downloadsChip.withHeight (1), juce::Colour (0xffe8e9ec), 20),
               downloadsChip.getWidth() / 2)
        << "the DOWNLOADS chip is not drawn selected";
    saveScreenshot (image, "downloads");

    // UPDATES, through its chip: everything is current.
    const auto updatesChip = subtitled.chip ({"DOWNLOADS"}, "UPDATES");
    ASSERT_TRUE (openByChip (hub, updatesChip, "UPDATES")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] UPDATES built"); })) << log();
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return titleDrawn (shot, places); });
    saveScreenshot (image, "updates-current");

    // The service publishes newer versions of both installed plugins; REFRESH brings them in and UPDATE ALL
    // shows. The installers crawl, so that the queue can be seen.
    service.publishProductVersion ("drosk", "2.4.0");
    service.publishProductVersion ("varnel", "1.3.0");
    service.injectFault ("/files/installers/", devservice::Fault::slow (2 * 1024), 0);
    const auto updateAll = subtitled.firstStackButton ("UPDATE ALL", false);
    const auto updateAllDrawn = [&] (const juce::Image& shot)
    {
        return countNear (shot, updateAll.reduced (2, 2).withWidth (6), white, 12) +
                   countNear (shot, updateAll.reduced (2, 2).withWidth (6), accent, 12) >=
               150;
    };
    ASSERT_TRUE (clickUntil (hub, places.refresh().getCentre(),
                             [&]
                             {
                                 const auto shot = driver.capture (windowOf (hub));
                                 return shot.isValid() && updateAllDrawn (shot);
                             }))
        << log();
    image = waitUntilDrawn (hub, updateAllDrawn);
    saveScreenshot (image, "updates-pending");

    ASSERT_TRUE (clickUntil (hub, updateAll.getCentre(),
                             [&] { return logContains ("[Updates] UPDATE ALL: drosk, varnel"); }))
        << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Queue] varnel queued behind drosk (1 waiting)"); }))
        << log();
    EXPECT_TRUE (logContains ("[Download] drosk -> "));
    // The rows say the updates are on their way; the button has nothing left to queue.
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                            { return countNear (shot, updateAll.reduced (4, 4), white, 12) < 20; });
    saveScreenshot (image, "updates-queued");

    // SYSTEM opens SETTINGS; the intro switch reads TURN OFF and writes the preference when pressed.
    ASSERT_TRUE (openByWord (hub, hub::Nav::system, "SETTINGS")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] SETTINGS built"); })) << log();
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return titleDrawn (shot, places); });
    saveScreenshot (image, "settings");

    // The intro row is the seventh block: ACCOUNT, EMAIL, the account buttons (8 above), HUB (8 above),
    // VERSION, the system row, then the switch. Its link sits at 776 on wide pages, else at the right.
    const auto introTop = barHeight + PageBase::stackY + 47 + 46 + 8 + 40 + 8 + 47 + 46 + 46;
    const auto stackWidth =
        size.getWidth() - 2 * PageBase::margin - 8; // the stack scrolls: a scroll bar shows
    const auto linkText = juce::String ("TURN OFF") + juce::String::fromUTF8 (" \xe2\x86\x92 ");
    const auto linkWidth = PageDrawing::textWidth (HubMutedTextButton::labelFont(), linkText) + 8;
    const auto linkX = stackWidth >= 1112 ? juce::jmin (776, stackWidth - linkWidth) : stackWidth - linkWidth;
    const juce::Point<int> introLink (PageBase::margin + linkX + linkWidth / 2, introTop + 22);
    const auto prefs = supportFolder().getChildFile ("hub-prefs.json");
    ASSERT_TRUE (clickUntil (hub, introLink, [&] { return logContains ("[Intro] settings switch -> OFF"); }))
        << log();
    EXPECT_TRUE (prefs.loadFileAsString().contains ("\"intro_enabled\": false")) << prefs.loadFileAsString();
    image = driver.capture (windowOf (hub));
    saveScreenshot (image, "settings-intro-off");

    // SUPPORT, through its chip: EMAIL SUPPORT hands a mail link to the desktop.
    const auto supportChip = places.chip ({"SETTINGS"}, "SUPPORT");
    ASSERT_TRUE (openByChip (hub, supportChip, "SUPPORT")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] SUPPORT built"); })) << log();
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return titleDrawn (shot, places); });
    saveScreenshot (image, "support");

    const auto firstCardTop = barHeight + PageBase::stackY + 8;
    const juce::Point<int> emailCard (size.getWidth() / 2, firstCardTop + SupportBlock::cardHeight + 16 +
                                                               SupportBlock::cardHeight / 2);
    ASSERT_TRUE (
        clickUntil (hub, emailCard, [&] { return opened().loadFileAsString().contains ("mailto:"); }))
        << log();
    EXPECT_EQ (opened().loadFileAsString().trim(), "mailto:support@ombrix.audio");

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}

// The store's stage with the catalog's long names on the plate, and the plan (a drawn picture, no artwork),
// in whatever window the test's screen gives: screenshots to look at, with the log naming each face shown.
TEST_F (PagesWindow, TheStoreStageShowsTheLongNamesAndThePlan)
{
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);
    ASSERT_TRUE (openByWord (hub, hub::Nav::store, "ALL PRODUCTS")) << log();

    // The stage's layout: the rail holds the six plugins the service offers for Linux, its four packs and
    // the plan, in rows of 54 under headers of 41; the page scrolls to its end, where the content's bottom
    // meets the page's.
    const auto size = sizeOf (hub);
    const auto pageHeight = size.getHeight() - barHeight;
    const auto tileHeight = pageHeight < 900 ? 88 : 176;
    const auto o = juce::jmax (0, pageHeight - (652 + 24 + tileHeight)) / 2;
    const auto railBottom = o + 24 + 12 + 3 * 41 + 11 * 54;
    const auto contentHeight = juce::jmax (652 + 24 + tileHeight, pageHeight, railBottom + 24);
    const auto scrolled = contentHeight - pageHeight;
    const auto e = (size.getWidth() - juce::jmin (size.getWidth(), 1440)) / 2;
    const auto rowCentre = [&] (int rowTopInRail)
    { return juce::Point<int> (e + 24 + 120, barHeight + o + 24 + rowTopInRail + 27 - scrolled); };
    const auto packRow = [] (int index) { return 6 + 41 + 6 * 54 + 41 + index * 54; };
    const auto planRow = 6 + 41 + 6 * 54 + 41 + 4 * 54 + 41;

    for (int i = 0; i < 12; ++i)
        driver.clickAt (windowOf (hub), rowCentre (0).withY (barHeight + 60), 5);

    const struct
    {
        const char* name;
        int rowTop;
        const char* shot;
    } faces[] = {{"NIGHT TEXTURES", packRow (2), "stage-night-textures"},
                 {"VELVET KEYS", packRow (1), "stage-velvet-keys"},
                 {"ODD CORNERS", packRow (3), "stage-odd-corners"},
                 {"ALL-ACCESS", planRow, "stage-plan"}};

    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        const auto line = juce::String ("[Stage] store face: ") + face.name + " / ";
        ASSERT_TRUE (clickUntil (hub, rowCentre (face.rowTop), [&] { return logContains (line); })) << log();
        saveScreenshot (settledCapture (hub), face.shot);
    }

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}

TEST_F (PagesWindow, SignOutStopsTheRunningUpdateAndNothingQueuedStartsAfterIt)
{
    // Both installed plugins are behind the published versions: UPDATE ALL starts DROSK and queues VARNEL.
    // The installers crawl, so that SIGN OUT meets both.
    service.setOwnedProducts (owner, {"drosk"});
    installPlugin ("DROSK", "2.3.1");
    installPlugin ("VARNEL", "1.2.0");
    service.publishProductVersion ("drosk", "2.4.0");
    service.publishProductVersion ("varnel", "1.3.0");
    service.injectFault ("/files/installers/", devservice::Fault::slow (8 * 1024), 0);

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);
    const auto size = sizeOf (hub);
    const PagePlaces places{size.getWidth()};
    const PagePlaces subtitled{size.getWidth(), PageBase::subtitleRoom}; // DOWNLOADS, and pending UPDATES

    ASSERT_TRUE (openByWord (hub, hub::Nav::manage, "DOWNLOADS")) << log();
    ASSERT_TRUE (openByChip (hub, subtitled.chip ({"DOWNLOADS"}, "UPDATES"), "UPDATES")) << log();
    const auto updateAll = subtitled.firstStackButton ("UPDATE ALL", false);
    waitUntilDrawn (hub, [&] (const juce::Image& shot)
                    { return countNear (shot, updateAll.reduced (2, 2).withWidth (6), white, 12) >= 150; });
    ASSERT_TRUE (clickUntil (hub, updateAll.getCentre(),
                             [&] { return logContains ("[Queue] varnel queued behind drosk (1 waiting)"); }))
        << log();

    const auto partial = home.path().getChildFile ("user/Downloads/drosk-setup.run.part");
    const auto installerFinished = [this]
    { return home.path().getChildFile ("user/Downloads/drosk-setup.run").existsAsFile(); };
    ASSERT_TRUE (waitFor ([&] { return partial.getSize() > 0; })) << log();

    // SYSTEM, then the page's SIGN OUT while DROSK is still on its way.
    ASSERT_TRUE (openByWord (hub, hub::Nav::system, "SETTINGS")) << log();
    const auto signOut = places.settingsSignOut();
    waitUntilDrawn (hub, [&] (const juce::Image& shot) { return titleDrawn (shot, places); });
    ASSERT_TRUE (
        clickUntil (hub, signOut.getCentre(), [&] { return logContains ("[Session] token store cleared"); }))
        << log();
    EXPECT_FALSE (installerFinished())
        << "DROSK finished before SIGN OUT reached it; the test proves nothing";

    // The download stops: its partial file stops growing (it grows by a file buffer every two seconds while
    // the transfer runs).
    const auto stoppedGrowing = [&]
    {
        const auto before = partial.getSize();
        return ! waitFor ([&] { return partial.getSize() != before; }, 6000);
    };
    ASSERT_TRUE (waitFor (stoppedGrowing, 60000)) << log();

    // A queue that moves on does so within a poll tick of the thread's end; a few seconds more leave room.
    EXPECT_FALSE (waitFor ([&] { return logContains ("[Queue] starting"); }, 3000)) << log();
    EXPECT_TRUE (
        logContains ("[Content] sign-out while downloading - cancelling (the .part stays for a resume)"))
        << log();
    EXPECT_TRUE (logContains ("[Queue] sign-out - 1 waiting download(s) dropped")) << log();
    EXPECT_GE (service.requestCount ("/files/installers/drosk-setup.run"), 1);
    EXPECT_EQ (service.requestCount ("/files/installers/varnel-setup.run"), 0);
    EXPECT_GT (partial.getSize(), 0) << "the partial file stays for a later resume";
    EXPECT_FALSE (installerFinished());

    // The sign-in card with its empty e-mail stage.
    const auto card = cardLayout (hub, 0, 0);
    const auto sendCorner = card.sendButton.getPosition() + juce::Point<int> (4, 4);
    const auto sendDrawn = [&] (const juce::Image& shot)
    {
        return near (shot.getPixelAt (sendCorner.x, sendCorner.y), white, 6) ||
               near (shot.getPixelAt (sendCorner.x, sendCorner.y), accent, 6);
    };
    const auto image = waitUntilDrawn (hub, sendDrawn);
    EXPECT_TRUE (sendDrawn (image));
    saveScreenshot (image, "signed-out-while-downloading");

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
} // namespace
