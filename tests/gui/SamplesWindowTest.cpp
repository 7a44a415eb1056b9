// A person uses the samples page through the hub's window: the real binary under the test command's X
// server, the local service in this process serving packs, samples and ZIPs, an ALSA configuration whose
// default device is the null plugin, and real X input. They open a pack, search, play a sample and see its
// waveform, heart it, get it into the library and drag it onto a drop target of the test's own.

#include "HubWindowFixture.h"
#include "XdndDropTarget.h"
#include "app/HubChromeBar.h"
#include "samples/SamplesPageState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <DevService.h>
#include <gtest/gtest.h>

using namespace hub::test;
namespace pagerules = hub::samples::pagerules;

namespace
{
constexpr int limitMs = 30000;
constexpr int chromeHeight = 48;
constexpr const char* email = "demo@ombrix.test"; // owns drum-forge

const juce::Colour cyan{0xff81e3ff};
const juce::Colour text{0xffe8e9ec};
const juce::Colour textDim{0xff9da1a9};
const juce::Colour heart{0xffff5c7a};
const juce::Colour green{0xff3ddc84};

/** Pixels clearly brighter than the page's dark surfaces: drawn text and lines. */
int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() + c.getGreen() + c.getBlue() > 3 * 0x50)
                ++count;

    return count;
}

class SamplesWindow : public HubWindowFixture
{
protected:
    SamplesWindow()
        : HubWindowFixture ("samples-")
        , alsa ("ALSA_CONFIG_PATH", home.path().getChildFile ("asound.conf").getFullPathName().toStdString())
    {
        // The sound goes to ALSA's null device; the library lives in the test's own music folder.
        home.path().getChildFile ("asound.conf").replaceWithText ("pcm.!default {\n    type null\n}\n");
        home.path().getChildFile ("config").createDirectory();
        home.path()
            .getChildFile ("config/user-dirs.dirs")
            .replaceWithText ("XDG_MUSIC_DIR=\"" + musicFolder().getFullPathName() + "\"\n");
    }

    juce::File musicFolder() const { return home.path().getChildFile ("music"); }
    juce::File packFolder() const { return musicFolder().getChildFile ("Ombrix/Sample Packs/drum-forge"); }

    /** Clicks until `done` holds (an input event lost to a window being replaced is repeated). */
    template <typename Done>
    bool clickUntil (HubProcess& process, juce::Point<int> point, Done done, int tries = 4)
    {
        return HubWindowFixture::clickUntil (process, point, done, tries, limitMs / tries);
    }

    bool signIn (HubProcess& process)
    {
        const auto size = sizeOf (process);
        SignInCardLayout::Inputs inputs;
        inputs.googleShown = true;
        auto card = SignInCardLayout::compute (size.getWidth(), size.getHeight(), inputs);

        if (! fillAndPress (process, card.emailField, email, card.sendButton,
                            [&] { return service.lastLoginCode (email).isNotEmpty(); }))
            return false;

        inputs.stage = hub::SignInStage::code;
        card = SignInCardLayout::compute (size.getWidth(), size.getHeight(), inputs);
        return fillAndPress (process, card.codeField, service.lastLoginCode (email), card.verifyButton,
                             [&] { return logContains ("[Session] token stored at"); });
    }

    /** A point of the page (below the chrome bar) in window coordinates. */
    static juce::Point<int> onPage (juce::Point<int> p) { return p.translated (0, chromeHeight); }
    static juce::Rectangle<int> onPage (juce::Rectangle<int> r) { return r.translated (0, chromeHeight); }

    /** How many of the first rows show a title. */
    static int rowsWithTitles (const juce::Image& shot, const pagerules::PageLayout& l)
    {
        const auto columns = pagerules::tableColumns (l.table.getWidth() - 8, true);
        int rows = 0;

        for (int i = 0; i < 12; ++i)
        {
            const auto cell = juce::Rectangle<int> (l.table.getX() + columns[1].x + 10,
                                                    l.table.getY() + i * pagerules::rowHeight + 14,
                                                    columns[1].width - 20, 18);
            if (onPage (cell).getBottom() < shot.getHeight() - pagerules::dockHeight &&
                countNear (shot, onPage (cell), text, 60) + countNear (shot, onPage (cell), cyan, 40) > 25)
                ++rows;
        }

        return rows;
    }

    /** Clicks SAMPLES in the chrome bar until the page shows and lists the first pack's samples. */
    bool showSamplesPage (HubProcess& process, int pageW)
    {
        const auto word = HubChromeBar::navWordBounds (pageW, hub::Nav::samples).getCentre().withY (26);
        return clickUntil (process, word, [&] { return logContains ("[Shell] page -> SAMPLES"); }) &&
               waitFor ([&] { return logContains ("[PackSamples] drum-forge:"); });
    }

    /** Opens the first pack from PACKS on a page of the wide layout; true once the side rail shows. */
    bool openFirstPack (HubProcess& process, int pageW, int pageH)
    {
        const auto browse = pagerules::pageLayout (pageW, pageH, false, false, false);
        const auto open = pagerules::pageLayout (pageW, pageH, true, true, true);
        const auto railShown = [&] (const juce::Image& shot)
        { return brightPixels (shot, onPage (open.rail.withHeight (220))) > 200; };

        for (int attempt = 0; attempt < 4; ++attempt)
        {
            click (process, onPage (browse.menuItem (3)).getCentre());
            juce::Thread::sleep (300);
            click (process, onPage (browse.card (0, 0, {8})).getCentre());

            if (pictureOnceDrawn (process, railShown, limitMs / 4))
                return true;
        }

        return false;
    }

    /** The WAVE cells of the first four rows of an open pack's table, in window coordinates. */
    static juce::Rectangle<int> waveCells (const pagerules::PageLayout& l)
    {
        for (const auto& c : pagerules::tableColumns (l.table.getWidth() - 8, true))
            if (c.column == pagerules::Column::wave)
                return onPage (juce::Rectangle<int> (l.table.getX() + c.x, l.table.getY(), c.width,
                                                     4 * pagerules::rowHeight));
        return {};
    }

    /** Sizes the window as a person dragging its corner would, and waits until it has that size. */
    bool resizeWindow (HubProcess& process, int width, int height)
    {
        juce::ChildProcess tool;
        const auto window = juce::String ((juce::int64) windowOf (process));

        if (! tool.start (juce::StringArray{"xdotool", "windowsize", window, juce::String (width),
                                            juce::String (height)}) ||
            ! tool.waitForProcessToFinish (10000))
            return false;

        return waitFor ([&] { return sizeOf (process) == juce::Rectangle<int> (width, height); });
    }

    /** The library file that a get produced, once it is whole. */
    juce::File libraryWav() const
    {
        for (const auto& f : packFolder().findChildFiles (juce::File::findFiles, true, "*.wav"))
            return f;
        return {};
    }

    ScopedEnvironmentVariable alsa;
};
} // namespace

TEST_F (SamplesWindow, APersonBrowsesListensHeartsGetsAndDragsASample)
{
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (signIn (hub)) << log();

    const auto size = sizeOf (hub);
    const auto pageW = size.getWidth(), pageH = size.getHeight() - chromeHeight;
    ASSERT_GE (pageW, pagerules::wideWidth) << "the test expects the wide layout with the tab menu";

    // SAMPLES in the chrome bar: the page opens on BROWSE and the catalogue arrives.
    ASSERT_TRUE (showSamplesPage (hub, pageW)) << log();

    // PACKS, then the first pack's card (drum-forge): the side rail appears with the pack open.
    const auto browse = pagerules::pageLayout (pageW, pageH, false, false, false);
    saveScreenshot (waitUntilDrawn (hub, [&] (const juce::Image& s)
                                    { return brightPixels (s, onPage (browse.card (0, 0, {4}))) > 300; }),
                    "browse");
    const auto packsTab = onPage (browse.menuItem (3)).getCentre();
    const auto openLayout = pagerules::pageLayout (pageW, pageH, true, true, true);
    const auto railShown = [&] (const juce::Image& shot)
    { return brightPixels (shot, onPage (openLayout.rail.withHeight (220))) > 200; };

    ASSERT_TRUE (click (hub, packsTab));
    saveScreenshot (waitUntilDrawn (hub, [&] (const juce::Image& s)
                                    { return brightPixels (s, onPage (browse.card (0, 0, {8}))) > 300; }),
                    "packs");
    const auto firstCard = onPage (browse.card (0, 0, {8})).getCentre();
    bool packOpen = false;

    for (int attempt = 0; attempt < 4 && ! packOpen; ++attempt)
    {
        click (hub, packsTab);
        juce::Thread::sleep (300);
        click (hub, firstCard);
        packOpen = pictureOnceDrawn (hub, railShown, limitMs / 4).has_value();
    }

    if (! packOpen)
        saveScreenshot (driver.capture (windowOf (hub)), "no-pack");
    ASSERT_TRUE (packOpen) << log();
    const auto waveColumn = [&]
    {
        for (const auto& c : pagerules::tableColumns (openLayout.table.getWidth() - 8, true))
            if (c.column == pagerules::Column::wave)
                return onPage (juce::Rectangle<int> (openLayout.table.getX() + c.x, openLayout.table.getY(),
                                                     c.width, 4 * pagerules::rowHeight));
        return juce::Rectangle<int>();
    }();
    auto shot = waitUntilDrawn (
        hub, [&] (const juce::Image& s)
        { return rowsWithTitles (s, openLayout) >= 8 && brightPixels (s, waveColumn) > 400; });
    const auto allRows = rowsWithTitles (shot, openLayout);
    EXPECT_GE (allRows, 8) << "the open pack lists its samples";
    saveScreenshot (shot, "pack-open");

    // A search narrows the list at once.
    ASSERT_TRUE (click (hub, onPage (openLayout.search).getCentre()));
    ASSERT_TRUE (driver.type ("loop"));

    // Every typed letter narrows the list again, so the count is taken once it has held for a while:
    // the first narrower picture may still show the rows for "lo".
    int loopRows = -1;
    auto heldSince = juce::Time::getMillisecondCounter();
    shot = waitUntilDrawn (hub,
                           [&] (const juce::Image& s)
                           {
                               const auto n = rowsWithTitles (s, openLayout);
                               const auto now = juce::Time::getMillisecondCounter();

                               if (n != loopRows)
                               {
                                   loopRows = n;
                                   heldSince = now;
                               }

                               return n > 0 && n < allRows && now - heldSince >= 600;
                           });
    loopRows = rowsWithTitles (shot, openLayout);
    EXPECT_GT (loopRows, 0);
    EXPECT_LT (loopRows, allRows);

    // The tempo chip opens its panel under it.
    const auto tempoChip =
        onPage (openLayout.band).getPosition() + juce::Point<int> (30, pagerules::controlsHeight / 2);
    const auto panelArea = onPage (pagerules::placePanel (
        hub::samples::browse::tempoPanel,
        juce::Rectangle<int> (openLayout.band.getX(), openLayout.band.getY() + 5, 80, 30),
        {0, 0, pageW, pageH}));
    const auto panelShown = [&] (const juce::Image& s) {
        return countNear (s, panelArea.reduced (20), juce::Colour (0xff1e2024), 6) >
               panelArea.getWidth() * 40;
    };
    ASSERT_TRUE (clickUntil (hub, tempoChip, [&] { return panelShown (driver.capture (windowOf (hub))); }));
    saveScreenshot (waitUntilDrawn (hub, panelShown), "filter-panel");

    // Escape closes the panel and leaves the search as it is.
    // The rows under the panel are drawn again after it goes, so wait for the whole table rather than
    // taking the first picture without the panel.
    ASSERT_TRUE (driver.key ("Escape"));
    shot = waitUntilDrawn (hub, [&] (const juce::Image& s)
                           { return ! panelShown (s) && rowsWithTitles (s, openLayout) == loopRows; });
    ASSERT_FALSE (panelShown (shot));
    EXPECT_EQ (rowsWithTitles (shot, openLayout), loopRows);

    // The first row's play button: the null device opens, the sample plays and the dock draws its
    // waveform with the played part in cyan.
    // LOOP first, so the sample keeps playing while it is looked at.
    ASSERT_TRUE (click (
        hub, onPage (juce::Point<int> (pageW - pagerules::pageMargin - 20, openLayout.dock.getCentreY()))));
    const auto rowY = openLayout.table.getY() + pagerules::rowHeight / 2;
    const auto playButton = onPage (juce::Point<int> (openLayout.table.getX() + 22, rowY));
    ASSERT_TRUE (clickUntil (hub, playButton, [&] { return logContains ("[Player] ses cihazi acildi"); }))
        << log();
    EXPECT_TRUE (logContains ("[Listen] drum-forge")) << log();
    const auto dockWave = onPage (openLayout.dock).withTrimmedLeft (pageW / 3);
    shot =
        waitUntilDrawn (hub, [&] (const juce::Image& s) { return countNear (s, dockWave, cyan, 40) > 60; });
    EXPECT_GT (countNear (shot, dockWave, cyan, 40), 60) << "no waveform with progress in the dock";
    saveScreenshot (shot, "playing");

    // The heart, then GET: the favourite is kept, and the sample lands in the library.
    const auto columns = pagerules::tableColumns (openLayout.table.getWidth() - 8, true);
    const auto getX = openLayout.table.getX() + columns.back().x;
    ASSERT_TRUE (clickUntil (hub, onPage (juce::Point<int> (getX + pagerules::getButtonWidth + 18, rowY)),
                             [&] { return logContains ("[Favourites] eklendi: drum-forge / "); }))
        << log();
    const auto heartCell = onPage (
        juce::Rectangle<int> (getX + pagerules::getButtonWidth, rowY - 20, pagerules::getButtonWidth, 40));
    shot =
        waitUntilDrawn (hub, [&] (const juce::Image& s) { return countNear (s, heartCell, heart, 40) > 12; });
    EXPECT_GT (countNear (shot, heartCell, heart, 40), 12) << "the row's heart is not drawn filled";
    ASSERT_TRUE (clickUntil (hub, onPage (juce::Point<int> (getX + 18, rowY)),
                             [&] { return libraryWav().existsAsFile(); }))
        << log();
    const auto libraryFile = libraryWav();
    shot = waitUntilDrawn (
        hub, [&] (const juce::Image& s)
        { return countNear (s, onPage (juce::Rectangle<int> (getX, rowY - 20, 36, 40)), green, 40) > 12; });
    EXPECT_GT (countNear (shot, onPage (juce::Rectangle<int> (getX, rowY - 20, 36, 40)), green, 40), 12)
        << "the row's library mark is not drawn";
    saveScreenshot (shot, "in-library");

    // A drag of the row onto a drop target of the test's own hands it the library copy, as a copy.
    const auto window = windowOf (hub);
    const auto screenOrigin = driver.toScreen (window, {0, 0});
    ASSERT_TRUE (screenOrigin.has_value());
    const auto targetArea =
        juce::Rectangle<int> (screenOrigin->x + size.getWidth() / 2, screenOrigin->y + 60, 220, 160);
    XdndDropTarget target (targetArea);
    ASSERT_TRUE (target.isOpen());

    const auto titleCell = onPage (juce::Point<int> (openLayout.table.getX() + columns[1].x + 40, rowY));
    bool dropped = false;

    for (int attempt = 0; attempt < 3 && ! dropped; ++attempt)
    {
        driver.dragToScreen (windowOf (hub), titleCell, targetArea.getCentre());
        dropped = waitFor ([&] { return ! target.droppedFiles().isEmpty(); }, 10000);
    }

    ASSERT_TRUE (dropped) << "nothing was dropped; uri list: " << target.lastUriList() << "\n" << log();
    const auto received = juce::File (target.droppedFiles()[0]);
    EXPECT_EQ (received, libraryFile);
    EXPECT_TRUE (libraryFile.existsAsFile()) << "a drag copies, it never moves";
    EXPECT_TRUE (target.requestedActions().contains ("XdndActionCopy"));
    EXPECT_FALSE (target.requestedActions().contains ("XdndActionMove"));

    // Byte for byte the archive's member.
    juce::ZipFile archive (service.dataFolder().getChildFile ("files/packs/drum-forge.zip"));
    juce::MemoryBlock fromLibrary, fromArchive;
    ASSERT_TRUE (received.loadFileAsData (fromLibrary));
    bool matched = false;

    for (int i = 0; i < archive.getNumEntries(); ++i)
        if (const auto* entry = archive.getEntry (i); entry->filename.endsWith (libraryFile.getFileName()))
        {
            std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (i));
            ASSERT_NE (in, nullptr);
            in->readIntoMemoryBlock (fromArchive);
            matched = true;
        }

    ASSERT_TRUE (matched) << libraryFile.getFullPathName();
    EXPECT_TRUE (fromLibrary == fromArchive) << "the dropped file differs from the pack's member";
}

TEST_F (SamplesWindow, TheRowAndSortMenusOpenOnEveryClickUnderAWindowManager)
{
    // A desktop's window manager hands the keyboard around as windows appear, which is what a menu's
    // own window has to live with.
    HubProcess windowManager;

    if (! juce::File ("/usr/bin/openbox").existsAsFile() || ! windowManager.start ({"/usr/bin/openbox"}))
        GTEST_SKIP() << "openbox is needed (scripts/setup installs it)";

    ASSERT_TRUE (waitFor ([&] { return x11.windowManagerRuns(); }));
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (signIn (hub)) << log();

    const auto size = sizeOf (hub);
    const auto pageW = size.getWidth(), pageH = size.getHeight() - chromeHeight;
    ASSERT_TRUE (showSamplesPage (hub, pageW)) << log();

    // SOUNDS: every sample of the catalogue in the table, with no row clicked yet.
    const auto browse = pagerules::pageLayout (pageW, pageH, false, false, false);
    const auto layout = pagerules::pageLayout (pageW, pageH, false, true, false);
    ASSERT_TRUE (clickUntil (hub, onPage (browse.menuItem (hub::samples::browse::SOUNDS)).getCentre(),
                             [&] { return rowsWithTitles (capture (hub), layout) >= 8; }))
        << log();

    // A menu is a window of its own; one that closes again at once is gone well before this pause ends.
    const auto menuShown = [&] { return x11.findViewableWindow ("menu", hub.pid()).has_value(); };
    const auto menuStaysOpenAfterClicking = [&] (juce::Point<int> point)
    {
        if (! click (hub, point) || ! waitFor (menuShown, 3000))
            return false;

        juce::Thread::sleep (400);
        const auto stillShown = menuShown();
        driver.key ("Escape");
        waitFor ([&] { return ! menuShown(); }, 3000);
        return stillShown;
    };

    const auto columns = pagerules::tableColumns (layout.table.getWidth() - 8, true);
    const auto dotsX = layout.table.getX() + columns.back().x + 2 * pagerules::getButtonWidth + 10;

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE ("row menu of row " + std::to_string (i + 1));
        const auto dots = onPage (juce::Point<int> (
            dotsX, layout.table.getY() + (i + 1) * pagerules::rowHeight + pagerules::rowHeight / 2));
        EXPECT_TRUE (menuStaysOpenAfterClicking (dots));
    }

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE ("row menu with another window in front, row " + std::to_string (i + 1));
        HubProcess other;
        ASSERT_TRUE (other.start ({"/usr/bin/xmessage", "-geometry", "+0+0", "other window"}));
        ASSERT_TRUE (waitFor ([&] { return ! x11.focusIsInside (windowOf (hub)); }, 3000))
            << "the other window never took the keyboard";
        const auto dots = onPage (juce::Point<int> (
            dotsX, layout.table.getY() + (i + 1) * pagerules::rowHeight + pagerules::rowHeight / 2));
        EXPECT_TRUE (menuStaysOpenAfterClicking (dots));
    }

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE ("sort menu, click " + std::to_string (i + 1));
        EXPECT_TRUE (menuStaysOpenAfterClicking (onPage (layout.sort).getCentre()));
    }

    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}

TEST_F (SamplesWindow, TheSmallestWindowKeepsTheRowsButtonsWholeAndTheirMenuAtHand)
{
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (signIn (hub)) << log();

    const auto size = sizeOf (hub);
    ASSERT_EQ (size, juce::Rectangle<int> (1200, 900)) << "the hub opens at its default size";
    const auto pageW = size.getWidth(), pageH = size.getHeight() - chromeHeight;
    ASSERT_TRUE (showSamplesPage (hub, pageW)) << log();

    // SOUNDS, then a pack, at the default size.
    const auto sounds = pagerules::pageLayout (pageW, pageH, false, true, false);
    ASSERT_TRUE (click (hub, onPage (sounds.menuItem (1)).getCentre()));
    saveScreenshot (
        waitUntilDrawn (hub, [&] (const juce::Image& s)
                        { return brightPixels (s, onPage (sounds.table.withHeight (200))) > 2000; }),
        "sounds-1200x900");
    ASSERT_TRUE (openFirstPack (hub, pageW, pageH)) << log();
    const auto wide = pagerules::pageLayout (pageW, pageH, true, true, true);
    saveScreenshot (waitUntilDrawn (hub,
                                    [&] (const juce::Image& s) {
                                        return rowsWithTitles (s, wide) >= 7 &&
                                               brightPixels (s, waveCells (wide)) > 400;
                                    }),
                    "pack-1200x900");

    // The smallest window the hub allows: the pack's rows still show, their buttons whole.
    ASSERT_TRUE (resizeWindow (hub, 820, 620)) << sizeOf (hub).toString();
    const auto smallW = 820, smallH = 620 - chromeHeight;
    const auto small = pagerules::pageLayout (smallW, smallH, true, true, true);
    auto shot = waitUntilDrawn (
        hub, [&] (const juce::Image& s)
        { return rowsWithTitles (s, small) >= 4 && brightPixels (s, waveCells (small)) > 300; });
    EXPECT_GE (rowsWithTitles (shot, small), 4) << "the header and the dock leave the table its rows";
    saveScreenshot (shot, "pack-820x620");

    const auto columns = pagerules::tableColumns (small.table.getWidth() - 8, true);
    ASSERT_EQ (columns.back().column, pagerules::Column::get);
    const auto menuButton = onPage (juce::Point<int> (
        small.table.getX() + columns.back().x + 2 * pagerules::getButtonWidth + pagerules::getButtonWidth / 2,
        small.table.getY() + pagerules::rowHeight / 2));
    ASSERT_LT (menuButton.x, 820 - pagerules::pageMargin) << "the row's menu button lies inside the window";

    // Its dots are drawn there, and a click opens the row's menu beside it.
    EXPECT_GT (
        countNear (shot, juce::Rectangle<int> (menuButton.x - 10, menuButton.y - 4, 20, 8), textDim, 40), 4)
        << "no menu dots where the row's menu button is";
    const auto menuWindow = [&] { return x11.findViewableWindow ("menu", (long) hub.pid()).value_or (0); };
    ASSERT_TRUE (clickUntil (hub, menuButton, [&] { return menuWindow() != 0; })) << log();
    const auto menuPicture = driver.capture (menuWindow());
    ASSERT_TRUE (menuPicture.isValid());
    EXPECT_GT (brightPixels (menuPicture, menuPicture.getBounds()), 100)
        << "the row's menu shows its entries";
    saveScreenshot (menuPicture, "row-menu-820x620");
    ASSERT_TRUE (driver.key ("Escape"));
    EXPECT_TRUE (waitFor ([&] { return menuWindow() == 0; }));

    // SOUNDS in the small window: the tabs become a row and the filters that do not fit wait in "+N".
    ASSERT_TRUE (click (hub, onPage (small.menuItem (1)).getCentre()));
    const auto narrowSounds = pagerules::pageLayout (smallW, smallH, false, true, false);
    shot = waitUntilDrawn (hub,
                           [&] (const juce::Image& s)
                           {
                               return brightPixels (s, onPage (narrowSounds.tabRow)) > 100 &&
                                      brightPixels (s, onPage (narrowSounds.table.withHeight (120))) > 1000;
                           });
    saveScreenshot (shot, "sounds-820x620");

    // The band's last chip is "+N", holding the formats that have no room: it opens a menu of them.
    const auto band = onPage (narrowSounds.band);
    int lastInk = -1;
    for (int x = band.getX(); x < band.getRight(); ++x)
        if (brightPixels (shot, {x, band.getCentreY() - 5, 1, 10}) > 0)
            lastInk = x;
    ASSERT_GT (lastInk, band.getX()) << "no chips in the band";
    ASSERT_TRUE (clickUntil (hub, {lastInk - 6, band.getCentreY()}, [&] { return menuWindow() != 0; }))
        << log();
    const auto chipsMenu = driver.capture (menuWindow());
    ASSERT_TRUE (chipsMenu.isValid());
    EXPECT_GT (chipsMenu.getHeight(), 3 * 20) << "the formats that did not fit are in the menu";
    saveScreenshot (chipsMenu, "more-chips-menu-820x620");
    ASSERT_TRUE (driver.key ("Escape"));
    EXPECT_TRUE (waitFor ([&] { return menuWindow() == 0; }));
}

TEST_F (SamplesWindow, WithSyncOnALoopPlaysAndIsDraggedAtTheSongTempo)
{
    HubProcess hub;
    ASSERT_TRUE (launch (hub)) << log();
    ASSERT_TRUE (waitFor ([&] { return logContains ("[Google] button: drawn"); })) << log();
    ASSERT_TRUE (signIn (hub)) << log();

    const auto size = sizeOf (hub);
    const auto pageW = size.getWidth(), pageH = size.getHeight() - chromeHeight;
    ASSERT_TRUE (showSamplesPage (hub, pageW)) << log();
    ASSERT_TRUE (openFirstPack (hub, pageW, pageH)) << log();
    const auto l = pagerules::pageLayout (pageW, pageH, true, true, true);
    ASSERT_TRUE (
        waitUntilDrawn (hub, [&] (const juce::Image& s) { return rowsWithTitles (s, l) >= 4; }).isValid());

    // One loop of 90 BPM in the list.
    ASSERT_TRUE (click (hub, onPage (l.search).getCentre()));
    ASSERT_TRUE (driver.type ("Drum Loop 90"));
    ASSERT_TRUE (
        waitUntilDrawn (hub, [&] (const juce::Image& s) { return rowsWithTitles (s, l) == 1; }).isValid());

    // SYNC on in the dock, and the song's tempo typed into its BPM field (140, then 120).
    const auto dock = pagerules::dockLayout (pageW, pagerules::dockHeight);
    const auto inDock = [&] (juce::Rectangle<int> r)
    { return onPage (r.translated (l.dock.getX(), l.dock.getY())); };
    ASSERT_TRUE (clickUntil (hub, inDock (dock.sync).getCentre(),
                             [&] { return logContains ("[Sync] sarki: SYNC 120 BPM"); }))
        << log();

    for (const char* bpm : {"140", "120"})
    {
        ASSERT_TRUE (click (hub, inDock (dock.bpm).getCentre()));
        ASSERT_TRUE (driver.key ("ctrl+a"));
        ASSERT_TRUE (driver.type (bpm));
        ASSERT_TRUE (driver.key ("Return"));
        ASSERT_TRUE (
            waitFor ([&] { return logContains (juce::String ("[Sync] sarki: SYNC ") + bpm + " BPM"); }))
            << log();
    }

    // LOOP, then the row's play button: the null device plays it stretched to 120 BPM.
    ASSERT_TRUE (click (hub, inDock (dock.loop).getCentre()));
    const auto rowY = l.table.getY() + pagerules::rowHeight / 2;
    ASSERT_TRUE (clickUntil (hub, onPage (juce::Point<int> (l.table.getX() + 22, rowY)),
                             [&] { return logContains ("[Player] esitleme: Drum Loop 90 Am: 120 BPM"); }))
        << log();

    // The dock says what is applied, in cyan under the time, with SYNC lit.
    auto shot =
        waitUntilDrawn (hub, [&] (const juce::Image& s)
                        { return countNear (s, inDock (dock.time).withTrimmedTop (38), cyan, 40) > 8; });
    EXPECT_GT (countNear (shot, inDock (dock.time).withTrimmedTop (38), cyan, 40), 8) << "no applied text";
    EXPECT_GT (countNear (shot, inDock (dock.sync), text, 60), 20) << "SYNC is not drawn lit";
    saveScreenshot (shot, "sync-dock-1200x900");

    // GET, then a drag: the first renders the synced copy, the next one carries it to the drop target.
    const auto columns = pagerules::tableColumns (l.table.getWidth() - 8, true);
    const auto getX = l.table.getX() + columns.back().x;
    ASSERT_TRUE (clickUntil (hub, onPage (juce::Point<int> (getX + 18, rowY)),
                             [&] { return libraryWav().existsAsFile(); }))
        << log();
    const auto original = libraryWav();

    const auto screenOrigin = driver.toScreen (windowOf (hub), {0, 0});
    ASSERT_TRUE (screenOrigin.has_value());
    const auto targetArea =
        juce::Rectangle<int> (screenOrigin->x + size.getWidth() / 2, screenOrigin->y + 60, 220, 160);
    XdndDropTarget target (targetArea);
    ASSERT_TRUE (target.isOpen());
    const auto titleCell = onPage (juce::Point<int> (l.table.getX() + columns[1].x + 40, rowY));
    bool dropped = false;

    for (int attempt = 0; attempt < 6 && ! dropped; ++attempt)
    {
        driver.dragToScreen (windowOf (hub), titleCell, targetArea.getCentre());
        waitFor ([&] { return logContains ("[Synced] kopya hazir: ") && ! target.droppedFiles().isEmpty(); },
                 5000);
        dropped = ! target.droppedFiles().isEmpty();
    }

    ASSERT_TRUE (dropped) << "nothing was dropped; uri list: " << target.lastUriList() << "\n" << log();
    const juce::File received (target.droppedFiles()[0]);
    EXPECT_TRUE (received.getFullPathName().contains ("/HubCache/synced/")) << received.getFullPathName();
    EXPECT_TRUE (received.getFileName().startsWith (original.getFileNameWithoutExtension() + " 120bpm-"))
        << received.getFileName();
    EXPECT_TRUE (target.lastUriList().contains ("file://")) << target.lastUriList();

    // The copy is the loop at 120 BPM: three quarters of its length.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> from (formats.createReaderFor (original)),
        synced (formats.createReaderFor (received));
    ASSERT_NE (from, nullptr);
    ASSERT_NE (synced, nullptr);
    EXPECT_NEAR ((double) synced->lengthInSamples / synced->sampleRate,
                 0.75 * (double) from->lengthInSamples / from->sampleRate, 0.001);

    // The smallest window keeps the dock's song controls whole.
    ASSERT_TRUE (resizeWindow (hub, 820, 620)) << sizeOf (hub).toString();
    const auto smallDock = pagerules::dockLayout (820, pagerules::dockHeight);
    const auto small = pagerules::pageLayout (820, 620 - chromeHeight, true, true, true);
    const auto inSmallDock = [&] (juce::Rectangle<int> r)
    { return onPage (r.translated (small.dock.getX(), small.dock.getY())); };
    shot = waitUntilDrawn (hub, [&] (const juce::Image& s)
                           { return countNear (s, inSmallDock (smallDock.sync), text, 60) > 20; });
    EXPECT_GT (countNear (shot, inSmallDock (smallDock.sync), text, 60), 20);
    saveScreenshot (shot, "sync-dock-820x620");
    EXPECT_EQ (closeAndWaitForExit (hub), 0) << log();
}
