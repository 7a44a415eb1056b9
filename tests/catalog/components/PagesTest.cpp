// The manage and system pages over a real hub model against the local service: rows refreshed in place
// while a download moves on and rebuilt when a product changes, UPDATE ALL and the queue, the intro switch,
// the support cards, the notice line and REFRESH.

#include "account/IntroDecision.h"
#include "app/SystemPages.h"
#include "catalog/CatalogTestSupport.h"
#include "catalog/PageFacts.h"
#include "catalog/components/ManagePages.h"
#include "core/HubConfig.h"
#include "core/HubPrefs.h"
#include "platform/DisplayPaths.h"
#include "platform/linux/LinuxRegistryReader.h"
#include "support/LocalService.h"
#include "support/ManualScheduler.h"
#include "ui/HubLookAndFeel.h"

namespace
{
using hub::test::pumpUntil;

class PagesTest : public hub::test::LocalServiceTest
{
protected:
    PagesTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~PagesTest() override
    {
        model.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void SetUp() override
    {
        LocalServiceTest::SetUp();
        // Points the fake registry's downloads value at the temporary folder, so the hub takes
        // that folder as its Downloads folder; the subtitle and INSTALLER FOLDER checks later
        // expect exactly this path.
        registry->setString (hub::platform::LinuxRegistryReader::shellFoldersKey,
                             hub::platform::LinuxRegistryReader::downloadsValueName,
                             downloads.path().getFullPathName());
    }

    // Builds a fresh model on each call and signs it in with a token the local service signs for
    // the given email. It waits for the first catalogue load, then rescans so versions already put
    // into the tree are known before any page is made.
    void signIn (const juce::String& email = "demo@ombrix.test")
    {
        hub::HubModel::Options options;
        options.cacheFile = support.supportFolder().getChildFile ("catalog-cache.json");
        options.artworkFolder = support.supportFolder().getChildFile ("artwork");
        // The lambda reads tree.folders each time it is called, so plugins installed into the tree
        // after sign-in are found by the next rescanInstalled.
        options.vst3Folders = [this] { return tree.folders; };
        // Delayed work goes to the manual scheduler instead of a real timer, so nothing the model
        // schedules fires on its own during a test.
        options.schedule = [this] (int delayMs, std::function<void()> callback)
        { scheduler.schedule (delayMs, std::move (callback)); };
        model = std::make_unique<hub::HubModel> (options);
        model->signIn (email, service.signToken (email));
        // Both conditions are needed: the refresh must have ended and entries must exist,
        // otherwise a page could be built over an empty catalogue.
        ASSERT_TRUE (pumpUntil ([this] { return ! model->isRefreshing() && ! model->entries().empty(); }));
        model->rescanInstalled();
    }

    /** Lets posted page updates run. */
    static void settle (int ms = 150)
    {
        // The predicate is never true, so pumpUntil runs the message loop for the whole ms and its
        // result is ignored.
        pumpUntil ([] { return false; }, ms);
    }

    template <typename Page>
    std::unique_ptr<Page> show()
    {
        // Every page takes the model by reference, so the test must call signIn first or model is
        // still null.
        auto page = std::make_unique<Page> (*model);
        // A fixed size makes the page lay out; the pixel positions checked by the tests depend on
        // the 1200 width.
        page->setSize (1200, 900);
        settle();
        return page;
    }

    /** Downloads of files under the path crawl, so that a download can be watched while it runs. */
    void crawl (const juce::String& path)
    {
        // Every request under the path gets the slow fault, so a download there is still running
        // when the test looks at the rows; stopAllDownloads clears it.
        service.injectFault (path, devservice::Fault::slow (4 * 1024), 0);
    }

    void stopAllDownloads()
    {
        // Faults are cleared first so that nothing still running is held back by the crawl while
        // the downloads are being stopped.
        service.clearFaults();

        // The queue is emptied before cancel, so cancelling the active download leaves nothing
        // waiting that could start next.
        for (const auto& id : model->queuedIds())
            model->removeFromQueue (id);

        model->cancel();
        // Waits for the cancel to take effect, then settles longer than usual so the pages' posted
        // updates for the stopped state run too.
        pumpUntil ([this] { return ! model->isDownloading(); });
        settle (300);
    }

    /** Saves what the page draws, for a person to look at. */
    static void snapshot (juce::Component& page, const juce::String& name)
    {
        juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
        juce::Graphics g (image);
        // The image is filled with a fixed opaque colour before the page paints, so areas the page
        // leaves unpainted come out as that colour.
        g.fillAll (juce::Colour (0xff17181b));
        page.paintEntireComponent (g, false);
        const auto file = juce::File (HUB_SCREENSHOT_DIR).getChildFile ("page-" + name + ".png");
        file.getParentDirectory().createDirectory();
        // JUCE's FileOutputStream writes after the existing contents of a file, so the old
        // snapshot is deleted first or the new PNG would be appended to it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Declared first, so it is destroyed last, after the destructor has already removed it as the
    // default look and feel.
    HubLookAndFeel lookAndFeel;
    std::shared_ptr<hub::test::FakeRegistryReader> registry =
        std::make_shared<hub::test::FakeRegistryReader>();
    // Replaces only the registry in a copy of the current platform services for the fixture's
    // lifetime; it is declared after registry so the lambda sees that pointer already made.
    hub::platform::ScopedServices withRegistry{[this]
                                               {
                                                   auto s = hub::platform::services();
                                                   s.registry = registry;
                                                   return s;
                                               }()};
    hub::test::TemporaryFolder downloads;
    hub::test::Vst3Tree tree;
    hub::test::ManualScheduler scheduler;
    // Stays null until signIn; the destructor resets it explicitly before clearing the look and
    // feel.
    std::unique_ptr<hub::HubModel> model;
};

//==============================================================================
TEST_F (PagesTest, ADownloadMovingOnRefreshesTheRowsInPlaceAndAnInstallRebuildsThem)
{
    signIn();
    auto page = show<DownloadsPage>();

    // Before anything runs, the pack's row offers DOWNLOAD and the page counts nothing left.
    auto* pack = page->findFileRow ("drum-forge");
    ASSERT_NE (pack, nullptr);
    EXPECT_EQ (pack->getView().status, "AVAILABLE");
    EXPECT_EQ (pack->getView().action, "DOWNLOAD");
    EXPECT_EQ (page->leftText(), "NOTHING LEFT TO DOWNLOAD");

    // Packs crawl, so the download started by the click below is still running when the rows are
    // checked.
    crawl ("/files/packs/");
    pack->getMainButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return model->isDownloading(); }));
    EXPECT_TRUE (log.contains ("[DownloadsAction] product=drum-forge action=DOWNLOAD"));
    // A second download started while one runs is expected to wait in the queue, shown as QUEUED.
    model->startInstallerDownload ("velvet-keys-pack");
    settle();

    // The state words changed: the page was built again; from now on only the bytes move.
    pack = page->findFileRow ("drum-forge");
    // Row pointers are fetched again because the status words changed and the rebuild replaced
    // every row.
    auto* waiting = page->findFileRow ("velvet-keys-pack");
    ASSERT_NE (pack, nullptr);
    ASSERT_NE (waiting, nullptr);
    EXPECT_EQ (pack->getView().status, "DOWNLOADING");
    EXPECT_EQ (pack->getView().second, "PAUSE");
    EXPECT_FALSE (pack->getMainButton().isVisible());
    EXPECT_TRUE (pack->getSecondButton().isVisible());
    EXPECT_EQ (waiting->getView().status, "QUEUED");
    EXPECT_EQ (waiting->getView().second, "CANCEL");
    // Two downloads are counted: the running pack and the one in the queue.
    EXPECT_TRUE (page->leftText().endsWith ("LEFT IN 2 DOWNLOADS")) << page->leftText();
    snapshot (*page, "downloads-running");

    const auto rebuilds = page->rebuildCount();
    const auto refreshes = page->refreshCount();
    // Waits for three in-place refreshes while bytes arrive; the rebuild count and the row's
    // address must stay the same through them.
    ASSERT_TRUE (pumpUntil ([&] { return page->refreshCount() >= refreshes + 3; }));
    EXPECT_EQ (page->rebuildCount(), rebuilds);
    EXPECT_EQ (page->findFileRow ("drum-forge"), pack) << "the row was made again";

    // CANCEL takes the waiting pack off the queue; PAUSE stops the running one, which then offers RESUME.
    waiting->getSecondButton().triggerClick();
    settle();
    EXPECT_TRUE (model->queuedIds().isEmpty());
    // The row is looked up again rather than reusing pack, since cancelling the queued one may
    // have rebuilt the page.
    page->findFileRow ("drum-forge")->getSecondButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isDownloading(); }));
    settle (300);
    pack = page->findFileRow ("drum-forge");
    EXPECT_EQ (pack->getView().status, "PAUSED");
    EXPECT_EQ (pack->getView().action, "RESUME");

    // A product found installed changes the rows: the page is built again.
    const auto beforeInstall = page->rebuildCount();
    // Installing into the tree does nothing by itself; the rescan is what makes the model see
    // VARNEL and rebuild the rows.
    tree.install (0, "VARNEL", "1.2.0");
    model->rescanInstalled();
    ASSERT_TRUE (pumpUntil ([&] { return page->rebuildCount() > beforeInstall; }));
    ASSERT_NE (page->findFileRow ("varnel"), nullptr);
    EXPECT_EQ (page->findFileRow ("varnel")->getView().status, "INSTALLED");
    EXPECT_EQ (page->findFileRow ("varnel")->getView().action, "REINSTALL");

    // Leaves no download running or queued when the test ends.
    stopAllDownloads();
}

TEST_F (PagesTest, TheDownloadsPageListsFilesAndContentOfWhatTheAccountMayUse)
{
    signIn();
    auto page = show<DownloadsPage>();

    // demo@ombrix.test owns koppa and two packs; varnel, lunet-free and odd-corners are free for everyone.
    for (const auto* id : {"koppa", "varnel", "lunet-free", "drum-forge", "velvet-keys-pack", "odd-corners"})
        EXPECT_NE (page->findFileRow (id), nullptr) << id;

    EXPECT_EQ (page->findFileRow ("drosk"), nullptr) << "not on the account";
    // Only koppa has a sounds row; a free plugin like varnel has none.
    ASSERT_NE (page->findSoundsRow ("koppa"), nullptr);
    EXPECT_EQ (page->findSoundsRow ("varnel"), nullptr);

    const auto* koppa = model->findEntry ("koppa");
    ASSERT_NE (koppa, nullptr);
    EXPECT_EQ (page->findSoundsRow ("koppa")->getView().status, "AVAILABLE");
    // The detail starts with 0 because none of koppa's content is on disk yet.
    EXPECT_TRUE (page->findSoundsRow ("koppa")->getView().detail.startsWith ("0/"))
        << page->findSoundsRow ("koppa")->getView().detail;

    // The counts come from a pass over the model itself, not from the page, so they check the
    // facts the page draws from.
    hub::PagePass pass;
    pass.take (*model);
    const auto counts = hub::downloadsCounts (*model, pass);
    EXPECT_EQ (page->statusWord(), "NONE ACTIVE");
    EXPECT_EQ (page->subtitle(),
               "INSTALLERS SAVED TO " + hub::platform::pathForDisplay (downloads.path().getFullPathName()));
    // The six rows above; nothing is installed, and each has an address to download from.
    EXPECT_EQ (counts.items, 6);
    EXPECT_EQ (counts.installed, 0);
    EXPECT_EQ (counts.ready, 6);
    EXPECT_EQ (page->sectionTabs(), "PLUGINS / PACKS / CONTENT");

    // The installer already in the Downloads folder turns INSTALL into OPEN INSTALLER.
    downloads.path().getChildFile ("varnel-setup.run").replaceWithText ("#!/bin/sh\n");
    model->rescanInstalled();
    settle();
    EXPECT_EQ (page->findFileRow ("varnel")->getView().action, "OPEN INSTALLER");
    page->setSize (1200, 1250); // the whole stack, content rows included
    snapshot (*page, "downloads");
}

//==============================================================================
TEST_F (PagesTest, UpdateAllQueuesEveryPendingUpdateBehindARunningDownloadInCatalogueOrder)
{
    // Three plugins at 1.0.0, each older than the catalogue's latest, give three pending updates.
    tree.install (0, "DROSK", "1.0.0");
    tree.install (1, "KOPPA", "1.0.0");
    tree.install (2, "VARNEL", "1.0.0");
    signIn();
    auto page = show<UpdatesPage>();

    EXPECT_EQ (page->statusWord(), "3 UPDATES PENDING");
    EXPECT_EQ (page->subtitle(), "3 UPDATES PENDING");
    ASSERT_NE (page->findRow ("drosk"), nullptr);
    EXPECT_EQ (page->findRow ("drosk")->getView().installed, "1.0.0");
    EXPECT_EQ (page->findRow ("drosk")->getView().latest, "2.3.1");
    EXPECT_EQ (page->findRow ("drosk")->getView().action, "UPDATE");
    ASSERT_NE (page->getUpdateAllButton(), nullptr);
    EXPECT_TRUE (page->getUpdateAllButton()->isEnabled());
    snapshot (*page, "updates");

    crawl ("/files/packs/");
    model->startInstallerDownload ("drum-forge");
    ASSERT_TRUE (model->isDownloading());
    // Settling here lets the page rebuild for the new DOWNLOADING and QUEUED words before the
    // click.
    settle(); // the page is built again for the new state words before a person could press anything

    page->getUpdateAllButton()->triggerClick(); // a click is a posted message
    // The click only posts a message, so the test pumps until the queue fills.
    ASSERT_TRUE (pumpUntil ([&] { return ! model->queuedIds().isEmpty(); }));
    EXPECT_EQ (model->activeId(), "drum-forge") << "the running download goes on";
    // The updates wait in catalogue order behind the pack, which keeps running.
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"drosk", "koppa", "varnel"}));
    EXPECT_TRUE (log.contains ("[Queue] drosk queued behind drum-forge (1 waiting)"));
    EXPECT_TRUE (log.contains ("[Updates] UPDATE ALL: drosk, koppa, varnel"));

    settle();
    ASSERT_NE (page->findRow ("koppa"), nullptr);
    EXPECT_EQ (page->findRow ("koppa")->getView().state, "QUEUED");
    EXPECT_FALSE (page->findRow ("koppa")->getActionButton().isVisible());
    // With every update already waiting, UPDATE ALL has nothing left to add and is disabled.
    EXPECT_FALSE (page->getUpdateAllButton()->isEnabled()) << "everything is already waiting";
    snapshot (*page, "updates-queued");

    // Pressed again, nothing is queued twice.
    hub::queueAllUpdates (*model);
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"drosk", "koppa", "varnel"}));

    stopAllDownloads();
}

TEST_F (PagesTest, UpdateAllStartsTheFirstUpdateWhenNothingRunsAndLeavesDownloadedInstallersToTheirRows)
{
    tree.install (0, "DROSK", "1.0.0");
    tree.install (1, "KOPPA", "1.0.0");
    tree.install (2, "VARNEL", "1.0.0");
    // An installer for koppa is already downloaded, so UPDATE ALL leaves koppa to its own row's
    // OPEN INSTALLER.
    downloads.path().getChildFile ("koppa-setup.run").replaceWithText ("#!/bin/sh\n");
    // Installers crawl, so drosk is still downloading when the page is shown.
    crawl ("/files/installers/");
    signIn();

    // Nothing runs, so the first update, drosk, starts at once and only varnel waits; the returned
    // list holds both but not koppa.
    const auto queued = hub::queueAllUpdates (*model);
    EXPECT_EQ (queued, juce::StringArray ({"drosk", "varnel"}));
    EXPECT_EQ (model->activeId(), "drosk");
    EXPECT_TRUE (model->isDownloading());
    EXPECT_EQ (model->queuedIds(), juce::StringArray ({"varnel"}));

    auto page = show<UpdatesPage>();
    ASSERT_NE (page->findRow ("koppa"), nullptr);
    EXPECT_EQ (page->findRow ("koppa")->getView().action, "OPEN INSTALLER");
    EXPECT_TRUE (page->findRow ("drosk")->getView().state.startsWith ("DOWNLOADING"));

    stopAllDownloads();
}

TEST_F (PagesTest, WithOneUpdateThereIsNoUpdateAllAndWithNoneTheSystemIsCurrent)
{
    tree.install (0, "DROSK", "1.0.0");
    signIn();
    auto page = show<UpdatesPage>();
    EXPECT_NE (page->findRow ("drosk"), nullptr);
    // A single pending update gets no UPDATE ALL button at all.
    EXPECT_EQ (page->getUpdateAllButton(), nullptr);

    // Reinstalling the same slot at the latest version leaves no update pending.
    tree.install (0, "DROSK", "2.3.1");
    model->rescanInstalled();
    settle();

    // The page may rebuild its stack whenever the model moves on: the card is looked up each time.
    const auto currentCard = [&page]
    { return page->findBlock<SystemCurrentBlock> ([] (const SystemCurrentBlock&) { return true; }); };
    auto* card = currentCard();
    ASSERT_NE (card, nullptr);
    EXPECT_EQ (card->lineText(), "0 UPDATES PENDING" + juce::String::fromUTF8 (" \xc2\xb7 ") + "1 INSTALLED");
    EXPECT_EQ (page->statusWord(), "SYSTEM CURRENT");
    EXPECT_EQ (page->statusColour(), PageDrawing::green);
    snapshot (*page, "updates-current");

    // The request count taken before the click proves that CHECK asked the service again.
    const auto asked = service.requestCount ("/api/productsManifest");
    card->getCheckButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return model->isRefreshing(); }));
    ASSERT_NE (currentCard(), nullptr);
    // The card is looked up again because the refresh may have rebuilt the stack; while it runs
    // the line says CHECKING....
    EXPECT_EQ (currentCard()->lineText(), "CHECKING...");
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    EXPECT_GT (service.requestCount ("/api/productsManifest"), asked);
}

TEST_F (PagesTest, ANewerVersionPublishedByTheServiceShowsAfterARefresh)
{
    tree.install (0, "DROSK", "2.3.1");
    tree.install (1, "VARNEL", "1.2.0");
    signIn();
    auto page = show<UpdatesPage>();
    EXPECT_EQ (page->getUpdateAllButton(), nullptr);

    // The service now offers newer versions than the two installed; the page knows nothing of them
    // until REFRESH.
    service.publishProductVersion ("drosk", "2.4.0");
    service.publishProductVersion ("varnel", "1.3.0");
    page->getRefreshButton()->triggerClick();
    // Two pending updates make UPDATE ALL appear, which marks the refresh as applied.
    ASSERT_TRUE (pumpUntil ([&] { return page->getUpdateAllButton() != nullptr; }));
    EXPECT_EQ (page->findRow ("drosk")->getView().latest, "2.4.0");
    EXPECT_EQ (page->statusWord(), "2 UPDATES PENDING");
}

//==============================================================================
TEST_F (PagesTest, TheIntroSwitchWritesThePreferenceAndReadsItBack)
{
    signIn();
    auto page = show<SettingsPage>();
    auto* intro = page->getIntroRow();
    ASSERT_NE (intro, nullptr);
    // The intro is on when no preference has been stored, and the link offers to turn it off.
    EXPECT_TRUE (intro->isOn());
    EXPECT_TRUE (intro->getLink().getButtonText().startsWith ("TURN OFF"));

    intro->getLink().triggerClick();
    // The flip writes the intro_enabled preference as false and logs the switch.
    ASSERT_TRUE (pumpUntil ([&] { return ! intro->isOn(); }));
    EXPECT_FALSE (hub::introPreferenceEnabled());
    EXPECT_EQ (HubPrefs::readPref ("intro_enabled"), juce::var (false));
    EXPECT_TRUE (intro->getLink().getButtonText().startsWith ("TURN ON"));
    EXPECT_TRUE (log.contains ("[Intro] settings switch -> OFF"));
    snapshot (*page, "settings");

    intro->getLink().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return intro->isOn(); }));
    EXPECT_TRUE (log.contains ("[Intro] settings switch -> ON"));

    // A preferences file that cannot be written: the row keeps saying what is stored, the page says why.
    const auto prefs = HubConfig::prefsFile();
    prefs.deleteFile();
    ASSERT_TRUE (prefs.createDirectory()); // a folder where the file should be
    intro->flip();
    EXPECT_TRUE (intro->isOn());
    EXPECT_EQ (model->notice(), "THE SETTING COULD NOT BE SAVED");
    // The folder is removed so later tests can write preferences again.
    prefs.deleteRecursively();
}

TEST_F (PagesTest, SettingsShowTheAccountTheHubAndTheFoldersAndAreBuiltOnlyOnce)
{
    signIn ("someone@example.com");
    auto page = show<SettingsPage>();

    ASSERT_NE (page->findRow ("EMAIL"), nullptr);
    // The account email is shown in upper case.
    EXPECT_EQ (page->findRow ("EMAIL")->valueText(), "SOMEONE@EXAMPLE.COM");
    EXPECT_EQ (page->findRow ("VERSION")->valueText(), hub::hubVersionText (HUB_APPLICATION_VERSION));
    EXPECT_EQ (page->findRow ("INSTALLER FOLDER")->valueText(),
               hub::platform::pathForDisplay (downloads.path().getFullPathName()));
    EXPECT_EQ (page->findRow ("CONTENT FOLDER")->valueText(),
               hub::platform::pathForDisplay (HubConfig::supportFolder().getFullPathName()));
    // With no artwork cached the size reads "-" and its clear action is disabled.
    EXPECT_EQ (page->findRow ("ARTWORK CACHE")->valueText(), "-");
    EXPECT_FALSE (page->findRow ("ARTWORK CACHE")->getAction()->isEnabled());

    bool signOutAsked = false;
    page->onSignOutRequested = [&] { signOutAsked = true; };
    ASSERT_NE (page->findButtonRow ("EDIT ACCOUNT"), nullptr);
    // The muted button of the EDIT ACCOUNT row asks the owner to sign out through
    // onSignOutRequested.
    page->findButtonRow ("EDIT ACCOUNT")->getMutedButton()->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return signOutAsked; }));

    page->findButtonRow ("EDIT ACCOUNT")->findButton ("EDIT ACCOUNT")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! openedUrls().isEmpty(); }));
    EXPECT_EQ (openedUrls()[0], hub::SupportAddresses::account);

    // INSTALLER FOLDER's OPEN creates a missing Downloads folder before opening it.
    downloads.path().deleteRecursively();
    page->findRow ("INSTALLER FOLDER")->getAction()->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return downloads.path().isDirectory(); }));

    // Rescans and refreshes refresh the settings rows in place and never rebuild them.
    const auto rebuilds = page->rebuildCount();
    model->rescanInstalled();
    model->refresh();
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    settle();
    EXPECT_EQ (page->rebuildCount(), rebuilds);
    EXPECT_GT (page->refreshCount(), 0);
}

TEST_F (PagesTest, SettingsShowTheArtworkCacheSizeAndClearIt)
{
    signIn();
    const auto folder = model->artwork().getFolder();
    ASSERT_TRUE (folder.createDirectory());
    // Two files of 1536 bytes make 3072 bytes, which is 3072 / 1024 = 3.0 KB.
    for (const auto& name : {"a.img", "b.img"})
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (std::string (1536, 'x').data(), 1536));

    auto page = show<SettingsPage>();
    auto* row = page->findRow ("ARTWORK CACHE");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->valueText(), "3.0 KB"); // two files of 1536 bytes
    ASSERT_TRUE (row->getAction()->isEnabled());

    row->getAction()->triggerClick();
    // The clear reports how many files it removed through the model's cache notice.
    ASSERT_TRUE (pumpUntil ([&] { return model->cacheNotice() == "ARTWORK CACHE CLEARED (2 FILES)"; }))
        << model->cacheNotice();
    ASSERT_TRUE (hub::test::runPostedMessages()); // the page's own update for the notice
    EXPECT_TRUE (page->noticeShows());
    EXPECT_EQ (row->valueText(), "-");
    EXPECT_FALSE (row->getAction()->isEnabled());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (PagesTest, SupportCardsOpenTheHelpPageTheMailProgramAndTheLog)
{
    signIn();
    auto page = show<SupportPage>();
    // Four support cards are shown.
    EXPECT_EQ (page->getNumBlocks(), 4);

    page->findCard ("DOCUMENTATION / FAQ")->activate();
    page->findCard ("EMAIL SUPPORT")->activate();
    // Activating the cards opens their addresses in order: the help page first, then the mail
    // address.
    EXPECT_EQ (openedUrls(),
               juce::StringArray ({hub::SupportAddresses::docs, "mailto:support@ombrix.audio"}));
    EXPECT_EQ (page->findCard ("EMAIL SUPPORT")->subtitleText(), "SUPPORT@OMBRIX.AUDIO");

    // The log file is written so it exists; DIAGNOSTIC LOG opens it through the launcher's
    // openFile with its full path.
    HubConfig::logFile().replaceWithText ("[Shell] a line\n");
    page->findCard ("DIAGNOSTIC LOG")->activate();
    const auto calls = launcher->calls();
    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.back().operation, "openFile");
    EXPECT_EQ (calls.back().target, HubConfig::logFile().getFullPathName());
    EXPECT_EQ (page->findCard ("DIAGNOSTIC LOG")->subtitleText(),
               hub::platform::pathForDisplay (HubConfig::logFile().getFullPathName()));

    // A desktop that opens nothing: the page says so instead of staying silent.
    launcher->setResult (false);
    page->findCard ("EMAIL SUPPORT")->activate();
    EXPECT_TRUE (model->notice().contains ("SUPPORT@OMBRIX.AUDIO")) << model->notice();
    snapshot (*page, "support");
}

//==============================================================================
TEST_F (PagesTest, ACatalogueMessageIsAnAmberNoticeThatMovesTheStackDown)
{
    signIn();
    auto page = show<DownloadsPage>();
    EXPECT_FALSE (page->noticeShows());
    // The stack starts at 331, 24 lower than on a page without a subtitle.
    EXPECT_EQ (page->getViewport().getY(), 331); // under the header, 24 lower for the subtitle's row

    // The manifest answers late, so the refreshing state of the button can be seen before the
    // answer arrives.
    service.injectFault ("/api/productsManifest", devservice::Fault::delayBeforeHeaders (1500));
    page->getRefreshButton()->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return model->isRefreshing(); }));
    EXPECT_EQ (page->getRefreshButton()->getButtonText(), "REFRESHING...");
    EXPECT_FALSE (page->getRefreshButton()->isEnabled());
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    settle();
    EXPECT_EQ (page->getRefreshButton()->getButtonText(), "REFRESH");
    EXPECT_TRUE (page->getRefreshButton()->isEnabled());

    // A server error leaves a catalogue message and no entries: an amber notice shows, the stack
    // moves down 31 and the page shows its empty text.
    service.injectFault ("/api/productsManifest", devservice::Fault::statusWithJson (500, "server_error"));
    model->refresh();
    ASSERT_TRUE (pumpUntil ([&] { return ! model->isRefreshing(); }));
    settle();
    ASSERT_FALSE (model->catalogMessage().isEmpty());
    EXPECT_TRUE (page->noticeShows());
    EXPECT_TRUE (page->noticeIsAmber());
    EXPECT_EQ (page->getViewport().getY(), 331 + 31);
    EXPECT_EQ (page->getNumBlocks(), 0);
    EXPECT_EQ (page->emptyText(), "NO DOWNLOADS");
    snapshot (*page, "downloads-catalogue-message");

    // Any other notice is drawn in the accent.
    model->setNotice ("installer opened", true);
    EXPECT_TRUE (page->noticeIsAmber()) << "the catalogue message comes first";
}
} // namespace

//==============================================================================
TEST_F (PagesTest, ASubtitleTakesARowOfItsOwnUnderTheTitle)
{
    signIn();

    // DOWNLOADS says where installers go under its title: the facts, the chips, REFRESH and the stack move
    // down 24 to give that line the room the title keeps from the facts on a page without one.
    const auto downloadsPage = show<DownloadsPage>();
    ASSERT_TRUE (downloadsPage->subtitle().isNotEmpty());
    const auto settingsPage = show<SettingsPage>();
    ASSERT_TRUE (settingsPage->subtitle().isEmpty());

    // Each case gives where the page's chip, REFRESH and stack start; downloads is 24 lower in all
    // three: 277 - 253, 271 - 247 and 331 - 307.
    const struct
    {
        PageBase* page;
        hub::Page chip;
        int chipY, refreshY, stackY;
    } cases[] = {
        {downloadsPage.get(), hub::Page::Downloads, 277, 271, 331},
        {settingsPage.get(), hub::Page::Settings, 253, 247, 307},
    };

    for (const auto& expected : cases)
    {
        // Failures inside the loop are labelled with the page's word, so the failing case can be
        // told apart.
        SCOPED_TRACE (hub::pageWord (expected.chip));
        ASSERT_NE (expected.page->findChip (expected.chip), nullptr);
        EXPECT_EQ (expected.page->findChip (expected.chip)->getY(), expected.chipY);
        ASSERT_NE (expected.page->getRefreshButton(), nullptr);
        EXPECT_EQ (expected.page->getRefreshButton()->getY(), expected.refreshY);
        EXPECT_EQ (expected.page->getViewport().getY(), expected.stackY);
    }
}
