// A person signed in to the hub's window visits the manage and system pages with real X input: DOWNLOADS,
// UPDATES (where, once the service publishes newer versions, UPDATE ALL queues them), SETTINGS (where the
// intro switch writes the preference, and SIGN OUT ends the account's downloads) and SUPPORT (whose e-mail
// card hands a mail link to the desktop).
// The real binary runs under the test command's X server against the local service in this process.

#include "HubWindowFixture.h"
#include "app/HubChromeBar.h"
#include "catalog/SavedQueue.h"
#include "catalog/components/HubDock.h"
#include "catalog/components/HubPages.h"
#include "catalog/components/HubStageScreen.h"
#include "catalog/components/PageBlocks.h"
#include "platform/Crypto.h"
#include "platform/PlatformTexts.h"
#include "ui/FaceWidgets.h"
#include "ui/HubButtons.h"
#include "ui/OmbrixFontCache.h"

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
const juce::Colour amber{0xffffb020};
const juce::Colour textDim{0xff9da1a9};

/** Where the product stage's rail puts its first group in a window of a size (no dock showing). */
struct RailPlaces
{
    juce::Rectangle<int> window;

    juce::Point<int> origin() const
    {
        return HubStageScreen::railOrigin (window.getWidth(), window.getHeight() - barHeight) +
               juce::Point<int> (0, barHeight);
    }

    /** The space of the first group's rows, under its header. */
    juce::Point<int> firstGroupRows() const { return origin() + juce::Point<int> (0, 6 + 41); }

    /** The line a group without rows says in their place. */
    juce::Rectangle<int> emptyHeadline() const
    {
        return {firstGroupRows().x + 16, firstGroupRows().y + StageRail::emptyTextY, 240, 13};
    }

    /** The count at the right of the first group's header ("0 PRODUCTS" for an empty library). */
    juce::Rectangle<int> firstCount() const
    {
        return {origin().x + 272 - 16 - 90, origin().y + 6 + 16, 90, 13};
    }

    /** A point inside RETRY, near its left edge (it is at least as wide as its word). */
    juce::Point<int> retry() const
    {
        return firstGroupRows() + juce::Point<int> (16 + 24, StageRail::retryY + StageRail::retryHeight / 2);
    }
};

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

    /** The page's title is drawn and its chip is the selected one (a light line along its top), which
        tells one page of a group from the page shown before it. */
    static bool pageDrawn (const juce::Image& shot, const PagePlaces& places, juce::Rectangle<int> chip)
    {
        return titleDrawn (shot, places) &&
               countNear (shot, chip.withHeight (1), juce::Colour (0xffe8e9ec), 20) > chip.getWidth() / 2;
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
    auto image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                 { return pageDrawn (shot, places, downloadsChip); });
    EXPECT_TRUE (pageDrawn (image, places, downloadsChip)) << "DOWNLOADS is not drawn with its chip selected";
    saveScreenshot (image, "downloads");

    // UPDATES, through its chip: everything is current.
    const auto updatesChip = subtitled.chip ({"DOWNLOADS"}, "UPDATES");
    ASSERT_TRUE (openByChip (hub, updatesChip, "UPDATES")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] UPDATES built"); })) << log();
    // With everything current UPDATES has no subtitle, so its chips sit a row higher than on DOWNLOADS.
    const auto updatesChipHere = places.chip ({"DOWNLOADS"}, "UPDATES");
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                            { return pageDrawn (shot, places, updatesChipHere); });
    EXPECT_FALSE (pageDrawn (image, places, places.chip ({}, "DOWNLOADS")))
        << "DOWNLOADS still looks selected";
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
    const auto settingsChip = places.chip ({}, "SETTINGS");
    image = waitUntilDrawn (hub,
                            [&] (const juce::Image& shot) { return pageDrawn (shot, places, settingsChip); });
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
    image =
        waitUntilDrawn (hub, [&] (const juce::Image& shot) { return pageDrawn (shot, places, supportChip); });
    EXPECT_FALSE (pageDrawn (image, places, settingsChip)) << "SETTINGS still looks selected";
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
    const auto card = cardLayout (hub, hub::SignInStage::email, 0);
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

TEST_F (PagesWindow, ACatalogThatCouldNotBeLoadedSaysSoOnLibraryAndRetryBringsTheProductsBack)
{
    service.setOwnedProducts (owner, {"drosk"});
    service.injectFault ("/api/productsManifest", devservice::Fault::statusWithJson (500, "server_error"), 0);

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);
    ASSERT_TRUE (waitFor (
        [&]
        {
            return logContains ("[Stage] library rail: COULD NOT LOAD THE CATALOG (THE PRODUCT CATALOG COULD "
                                "NOT BE LOADED.)");
        }))
        << log();

    // The amber failure line where an empty library would say NOTHING INSTALLED YET in grey, and no
    // "0 PRODUCTS" counted in the header: at the first size, then at the smallest the window allows.
    const auto failureDrawn = [&] (const juce::Image& shot, const RailPlaces& places)
    { return countNear (shot, places.emptyHeadline(), amber, 60) > 60; };

    for (const auto size : {juce::Point<int> (1200, 900), juce::Point<int> (820, 620)})
    {
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        ASSERT_TRUE (driver.resize (windowOf (hub), size.x, size.y));
        ASSERT_TRUE (waitFor ([&] { return sizeOf (hub) == juce::Rectangle<int> (size.x, size.y); }))
            << "the window stays " << sizeOf (hub).toString();

        const RailPlaces places{sizeOf (hub)};
        const auto image =
            waitUntilDrawn (hub, [&] (const juce::Image& shot) { return failureDrawn (shot, places); });
        saveScreenshot (image, "library-catalog-failed-" + name);
        EXPECT_TRUE (failureDrawn (image, places)) << "no amber failure line in the rail";
        EXPECT_LT (countNear (image, places.emptyHeadline(), textDim, 30), 10) << "the empty state is drawn";
        EXPECT_LT (countNear (image, places.firstCount(), textDim, 30), 10) << "a count is drawn";
    }

    // STORE says the same, and offers no plan to an account that could not be asked.
    const RailPlaces places{sizeOf (hub)};
    ASSERT_TRUE (openByWord (hub, hub::Nav::store, "ALL PRODUCTS")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Stage] store rail: COULD NOT LOAD THE CATALOG"); }))
        << log();
    auto image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return failureDrawn (shot, places); });
    saveScreenshot (image, "store-catalog-failed-820x620");
    EXPECT_TRUE (failureDrawn (image, places)) << "no amber failure line in the store's rail";
    EXPECT_FALSE (logContains ("[Stage] store face: ALL-ACCESS")) << "the plan was offered";
    ASSERT_TRUE (openByWord (hub, hub::Nav::library, "MY PRODUCTS")) << log();

    // The service answers again; RETRY asks for the catalog and the account's products come back.
    service.clearFaults();
    ASSERT_TRUE (clickUntil (hub, places.retry(),
                             [&]
                             { return logContains ("[Stage] library RETRY: asking for the catalog again"); }))
        << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Stage] library face: DROSK"); })) << log();
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                            { return countNear (shot, places.emptyHeadline(), amber, 60) == 0; });
    saveScreenshot (image, "library-after-retry-820x620");
    EXPECT_EQ (countNear (image, places.emptyHeadline(), amber, 60), 0);

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}

TEST_F (PagesWindow, InstallOnLibraryOfAProductWithoutAnInstallerForThisSystemSaysSoUnderItsButtons)
{
    // HALDEN is the account's, but the service publishes no installer of it for this system.
    service.setOwnedProducts (owner, {"halden"});

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);
    const auto size = sizeOf (hub);
    const RailPlaces rail{size};
    const auto plate = HubStageScreen::plateArea (size.getWidth(), size.getHeight() - barHeight) +
                       juce::Point<int> (0, barHeight);
    const juce::Rectangle<int> noticeLine (plate.getX(), plate.getBottom() + HubStageScreen::noticeGap,
                                           plate.getWidth(), StageNoticeLine::lineHeight);

    // LIBRARY lists the free VARNEL first, then HALDEN (rows 54 high).
    const auto haldenRow = rail.firstGroupRows() + juce::Point<int> (120, 54 + 27);
    ASSERT_TRUE (clickUntil (
        hub, haldenRow,
        [&] { return logContains ("[Stage] library face: HALDEN / READY TO INSTALL / INSTALL"); }))
        << log();

    const auto install = juce::Point<int> (plate.getX() + 20, plate.getBottom() - 44 + 20);
    const auto noticeText = juce::String (hub::platform::platformTexts().noInstallerNotice);
    ASSERT_TRUE (
        clickUntil (hub, install, [&] { return logContains ("[Stage] library notice: " + noticeText); }))
        << log();
    EXPECT_TRUE (logContains ("[Install] halden: step=unavailable"));

    const auto noticeDrawn = [&] (const juce::Image& shot)
    { return countNear (shot, noticeLine, accent, 40) > 80; };
    auto image = waitUntilDrawn (hub, noticeDrawn);
    saveScreenshot (image, "library-no-installer-notice");
    EXPECT_TRUE (noticeDrawn (image)) << "no notice under the buttons";

    // Beside another product the notice, which speaks of "this product", is not shown.
    const auto varnelRow = rail.firstGroupRows() + juce::Point<int> (120, 27);
    ASSERT_TRUE (clickUntil (hub, varnelRow, [&] { return logContains ("[Stage] library face: VARNEL"); }))
        << log();
    image = waitUntilDrawn (hub, [&] (const juce::Image& shot) { return ! noticeDrawn (shot); });
    EXPECT_FALSE (noticeDrawn (image)) << "HALDEN's notice stands under VARNEL's buttons";

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
} // namespace

TEST_F (PagesWindow, AnUpdateKilledMidwayResumesAtTheNextStartAndTheQueuedOneFollows)
{
    // UPDATE ALL starts DROSK and queues VARNEL; the installers crawl, so that the kill meets both.
    service.setOwnedProducts (owner, {"drosk"});
    installPlugin ("DROSK", "2.3.1");
    installPlugin ("VARNEL", "1.2.0");
    service.publishProductVersion ("drosk", "2.4.0");
    service.publishProductVersion ("varnel", "1.3.0");
    service.injectFault ("/files/installers/", devservice::Fault::slow (8 * 1024), 0);

    const auto downloads = home.path().getChildFile ("user/Downloads");
    const auto partial = downloads.getChildFile ("drosk-setup.run.part");
    const auto queueFile = hub::savedQueueFile (supportFolder(), owner);
    const auto droskPath = juce::String ("/files/installers/drosk-setup.run");
    const auto publishedFile = [this] (const juce::String& name)
    { return service.dataFolder().getChildFile ("files/installers").getChildFile (name); };
    const auto digestOf = [] (const juce::File& file)
    { return hub::platform::sha256HexOfFile (file).value_or ("<unreadable>"); };

    {
        HubProcess hub;
        ASSERT_TRUE (launch (hub)) << log();
        signIn (hub);
        const auto size = sizeOf (hub);
        const PagePlaces subtitled{size.getWidth(), PageBase::subtitleRoom};

        ASSERT_TRUE (openByWord (hub, hub::Nav::manage, "DOWNLOADS")) << log();
        ASSERT_TRUE (openByChip (hub, subtitled.chip ({"DOWNLOADS"}, "UPDATES"), "UPDATES")) << log();
        const auto updateAll = subtitled.firstStackButton ("UPDATE ALL", false);
        waitUntilDrawn (hub,
                        [&] (const juce::Image& shot) {
                            return countNear (shot, updateAll.reduced (2, 2).withWidth (6), white, 12) >= 150;
                        });
        ASSERT_TRUE (clickUntil (hub, updateAll.getCentre(),
                                 [&]
                                 { return logContains ("[Queue] varnel queued behind drosk (1 waiting)"); }))
            << log();
        ASSERT_TRUE (waitFor ([&] { return partial.getSize() > 16 * 1024; })) << log();
        EXPECT_TRUE (
            queueFile.loadFileAsString().contains ("running installer drosk\nwaiting installer varnel\n"))
            << queueFile.loadFileAsString();

        // As a crash or a power cut would: no chance to save or stop anything.
        hub.kill();
    }

    const auto onDisk = partial.getSize();
    ASSERT_GT (onDisk, 0);
    EXPECT_FALSE (downloads.getChildFile ("drosk-setup.run").exists());

    // The next start signs in with the kept session and takes the queue up where it was.
    HubProcess again;
    ASSERT_TRUE (launch (again)) << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[Queue] resuming 2 download(s) from the last session"); }))
        << log();
    ASSERT_TRUE (
        waitFor ([&] { return logContains ("[DownloadBar] phase=downloading bar=shown product=DROSK"); }))
        << log();

    // The dock says the downloads were taken up, at the first size and at the smallest the window allows.
    const juce::Colour droskColour{0xffd0574f};
    for (const auto size : {sizeOf (again).getBottomRight(), juce::Point<int> (820, 620)})
    {
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        ASSERT_TRUE (driver.resize (windowOf (again), size.x, size.y));
        ASSERT_TRUE (waitFor ([&] { return sizeOf (again) == juce::Rectangle<int> (size.x, size.y); }))
            << "the window stays " << sizeOf (again).toString();
        const auto dockTop = size.y - HubDock::height;
        const auto stripe = juce::Rectangle<int> (24, dockTop + 26, 2, 32);
        const auto line = juce::Rectangle<int> (38, dockTop + 48, 200, 13);
        const auto image = waitUntilDrawn (again, [&] (const juce::Image& shot)
                                           { return countNear (shot, stripe, droskColour, 30) > 50; });
        EXPECT_GT (countNear (image, stripe, droskColour, 30), 50) << "no dock for the resumed download";
        const auto lit = [&image] (juce::Rectangle<int> area)
        {
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += image.getPixelAt (x, y).getPerceivedBrightness() > 0.35f ? 1 : 0;

            return count;
        };
        EXPECT_GT (lit (line), 40) << "no line under the dock's title";
        saveScreenshot (image, "dock-resuming-" + name);
    }

    service.clearFaults();
    ASSERT_TRUE (waitFor ([&] { return downloads.getChildFile ("varnel-setup.run").existsAsFile(); }, 60000))
        << log();
    ASSERT_FALSE (partial.exists());

    // DROSK continued from the bytes on disk, with the validator that guards the splice, and both files are
    // the published ones; VARNEL waited until DROSK was done.
    const auto headers = service.lastRequestHeaders (droskPath);
    EXPECT_TRUE (headers.containsIgnoreCase ("range: bytes=" + juce::String (onDisk) + "-")) << headers;
    EXPECT_TRUE (headers.containsIgnoreCase ("if-range:")) << headers;
    EXPECT_EQ (digestOf (downloads.getChildFile ("drosk-setup.run")),
               digestOf (publishedFile ("drosk-setup.run")));
    EXPECT_EQ (digestOf (downloads.getChildFile ("varnel-setup.run")),
               digestOf (publishedFile ("varnel-setup.run")));
    EXPECT_LT (log().lastIndexOf ("[Download] drosk -> "), log().lastIndexOf ("[Download] varnel -> "));
    ASSERT_TRUE (waitFor ([&] { return hub::readSavedQueue (queueFile).queue.isEmpty(); }))
        << queueFile.loadFileAsString();

    EXPECT_EQ (closeAndWaitForExit (again), 0) << log();
}

TEST_F (PagesWindow, TheSpeedLimitChosenInSettingsIsKeptAndHoldsTheDownloadTheDockShowsItOn)
{
    service.setOwnedProducts (owner, {"drosk"});
    installPlugin ("DROSK", "2.3.1");
    installPlugin ("VARNEL", "1.2.0");
    service.publishProductVersion ("drosk", "2.4.0");
    service.publishProductVersion ("varnel", "1.3.0");

    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    signIn (hub);
    const auto size = sizeOf (hub);
    const PagePlaces places{size.getWidth()};

    // SETTINGS: the speed limit row sits under the intro switch and reads OFF until CHANGE is pressed.
    ASSERT_TRUE (openByWord (hub, hub::Nav::system, "SETTINGS")) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Page] SETTINGS built"); })) << log();
    const auto speedTop = barHeight + PageBase::stackY + 47 + 46 + 8 + 40 + 8 + 47 + 46 + 46 + 46;
    const auto stackWidth = size.getWidth() - 2 * PageBase::margin - 8;
    const auto linkWidth = PageDrawing::textWidth (HubMutedTextButton::labelFont(), "CHANGE") + 8;
    const auto linkX = stackWidth >= 1112 ? juce::jmin (776, stackWidth - linkWidth) : stackWidth - linkWidth;
    const juce::Point<int> change (PageBase::margin + linkX + linkWidth / 2, speedTop + 22);
    const auto prefs = supportFolder().getChildFile ("hub-prefs.json");

    waitUntilDrawn (hub, [&] (const juce::Image& shot)
                    { return pageDrawn (shot, places, places.chip ({}, "SETTINGS")); });
    ASSERT_TRUE (
        clickUntil (hub, change, [&] { return logContains ("[Settings] download speed limit -> 256 KB/S"); }))
        << log();
    EXPECT_TRUE (prefs.loadFileAsString().contains ("\"download_speed_limit_bytes_per_second\": 262144"))
        << prefs.loadFileAsString();
    const juce::Rectangle<int> speedValue (PageBase::margin + 296, speedTop + 13, 120, 20);
    auto image =
        waitUntilDrawn (hub, [&] (const juce::Image& shot)
                        { return countNear (shot, speedValue, juce::Colour (0xffe8e9ec), 60) > 40; });
    saveScreenshot (image, "settings-speed-limit");

    for (const auto small : {juce::Point<int> (820, 620)})
    {
        ASSERT_TRUE (driver.resize (windowOf (hub), small.x, small.y));
        ASSERT_TRUE (waitFor ([&] { return sizeOf (hub) == juce::Rectangle<int> (small.x, small.y); }));
        saveScreenshot (settledCapture (hub), "settings-speed-limit-820x620");
        ASSERT_TRUE (driver.resize (windowOf (hub), size.getWidth(), size.getHeight()));
        ASSERT_TRUE (waitFor ([&] { return sizeOf (hub) == size; }));
    }

    // UPDATE ALL: DROSK crawls on the server's side, so that the dock can be seen with the limit in it;
    // VARNEL, queued behind it, comes at full speed and is held by the limit alone.
    service.injectFault ("/files/installers/", devservice::Fault::slow (48 * 1024), 0);
    const PagePlaces subtitled{size.getWidth(), PageBase::subtitleRoom};
    ASSERT_TRUE (openByWord (hub, hub::Nav::manage, "DOWNLOADS")) << log();
    ASSERT_TRUE (openByChip (hub, subtitled.chip ({"DOWNLOADS"}, "UPDATES"), "UPDATES")) << log();
    const auto updateAll = subtitled.firstStackButton ("UPDATE ALL", false);
    waitUntilDrawn (hub, [&] (const juce::Image& shot)
                    { return countNear (shot, updateAll.reduced (2, 2).withWidth (6), white, 12) >= 150; });
    ASSERT_TRUE (clickUntil (hub, updateAll.getCentre(),
                             [&] { return logContains ("[Queue] varnel queued behind drosk (1 waiting)"); }))
        << log();

    const juce::Colour droskColour{0xffd0574f};

    for (const auto shown : {size.getBottomRight(), juce::Point<int> (820, 620), size.getBottomRight()})
    {
        const auto name = juce::String (shown.x) + "x" + juce::String (shown.y);
        ASSERT_TRUE (driver.resize (windowOf (hub), shown.x, shown.y));
        ASSERT_TRUE (waitFor ([&] { return sizeOf (hub) == juce::Rectangle<int> (shown.x, shown.y); }));
        const auto dockTop = shown.y - HubDock::height;
        const juce::Rectangle<int> stripe (24, dockTop + 26, 2, 32);
        image = waitUntilDrawn (hub, [&] (const juce::Image& shot)
                                { return countNear (shot, stripe, droskColour, 30) > 50; });
        EXPECT_GT (countNear (image, stripe, droskColour, 30), 50) << "no dock for DROSK at " << name;
        saveScreenshot (image, "dock-speed-limit-" + name);
    }

    // VARNEL's request comes after the server is fast again: timed from its first bytes on disk to the
    // finished file.
    service.clearFaults();
    const auto downloads = home.path().getChildFile ("user/Downloads");
    const auto partial = downloads.getChildFile ("varnel-setup.run.part");
    const auto finished = downloads.getChildFile ("varnel-setup.run");
    ASSERT_TRUE (waitFor ([&] { return partial.getSize() > 0 || finished.exists(); }, 60000, 5)) << log();
    const auto startBytes = partial.getSize();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitFor ([&] { return finished.existsAsFile(); }, limitMs, 5)) << log();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto rate = (double) (finished.getSize() - startBytes) / seconds;
    EXPECT_LT (rate, 256.0 * 1024.0 * 1.5) << "the download ran past its limit: " << seconds << " s";
    EXPECT_GT (rate, 256.0 * 1024.0 * 0.4) << "the download ran far under its limit: " << seconds << " s";

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
