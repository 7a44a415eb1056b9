// The signed-in view against the local service: pages chosen from the chrome words and the pages' own
// links, the stage's selection across rebuilds, and the rows refreshed in place.

#include "app/HubMainView.h"
#include "app/HubChromeBar.h"
#include "app/SystemPages.h"
#include "catalog/components/HubStageScreen.h"
#include "downloads/DecodedPictures.h"
#include "samples/SamplesHub.h"
#include "samples/components/SamplesPage.h"
#include "support/LocalService.h"
#include "ui/HubLookAndFeel.h"

#include <DevService.h>

namespace
{
using hub::Nav;
using hub::Page;
using hub::test::pumpUntil;

struct HubMainViewTest : hub::test::LocalServiceTest
{
    HubMainViewTest() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    ~HubMainViewTest() override
    {
        view.reset();
        session.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void signIn (const juce::String& email)
    {
        view.reset();
        session = std::make_unique<SignedInSession>();
        view = std::make_unique<HubMainView> (*session);
        view->setChromeBar (&bar);
        bar.setSize (1200, 48);
        bar.setNavigationVisible (true);
        view->setSize (1200, 852);
        view->start (email, service.signToken (email));
        ASSERT_TRUE (pumpUntil (
            [this] { return view->getModel().hasAskedAccount() && ! view->getModel().isRefreshing(); }));
        ASSERT_TRUE (pumpUntil ([this] { return ! view->getModel().entries().empty(); }));
        pumpUntil ([] { return false; }, 100); // posted rebuilds
    }

    int pageLines (const char* word) const
    {
        int count = 0;

        for (const auto& line : log.snapshot())
            count += line == juce::String ("[Shell] page -> ") + word ? 1 : 0;

        return count;
    }

    /** Draws the view as frames do until the page shown has settled: the stage's face (if any) shows its
        picture and the pictures only the pages left drew were let go. */
    bool drawUntilSettled()
    {
        return pumpUntil (
            [this]
            {
                view->createComponentSnapshot (view->getLocalBounds());
                auto* stage = view->getStage();
                return (stage == nullptr || stage->getFace().showsArtwork()) &&
                       ! view->holdsPicturesOfPagesLeft();
            });
    }

    /** The buttons with a text that a person can see in the view: visible, and every parent up to the view.
     */
    int visibleButtons (const juce::String& text) const
    {
        int count = 0;
        std::function<void (juce::Component&)> visit = [&] (juce::Component& component)
        {
            if (! component.isVisible())
                return;

            if (auto* button = dynamic_cast<juce::Button*> (&component); button != nullptr)
                count += button->getButtonText() == text ? 1 : 0;

            for (auto* child : component.getChildren())
                visit (*child);
        };

        for (auto* child : view->getChildren()) // the view itself is on no desktop, so never visible
            visit (*child);

        return count;
    }

    void clickAndWait (juce::Button& button, Page expected)
    {
        button.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return view->getPage() == expected; })) << hub::pageWord (expected);
    }

    HubLookAndFeel lookAndFeel;
    HubChromeBar bar;
    std::unique_ptr<SignedInSession> session;
    std::unique_ptr<HubMainView> view;
};

TEST_F (HubMainViewTest, ChromeWordsAndPageChipsChooseThePagesAndTheHighlightedWord)
{
    signIn ("pages@example.com");
    EXPECT_EQ (view->getPage(), Page::MyProducts);
    EXPECT_EQ (bar.getActiveNav(), Nav::library);
    ASSERT_NE (view->getStage(), nullptr);
    EXPECT_FALSE (view->getStage()->isStoreMode());

    clickAndWait (bar.getNavWord (Nav::manage), Page::Downloads);
    EXPECT_EQ (bar.getActiveNav(), Nav::manage);
    EXPECT_EQ (pageLines ("DOWNLOADS"), 1);

    auto* page = dynamic_cast<PageBase*> (view->getPageComponent());
    ASSERT_NE (page, nullptr);
    ASSERT_NE (page->findChip (Page::Updates), nullptr);
    clickAndWait (*page->findChip (Page::Updates), Page::Updates);
    EXPECT_EQ (bar.getActiveNav(), Nav::manage); // MANAGE stays lit on UPDATES

    clickAndWait (bar.getNavWord (Nav::manage), Page::Downloads);
    EXPECT_EQ (pageLines ("DOWNLOADS"), 2);

    // The active word does nothing: no new page, no log line.
    const auto* shown = view->getPageComponent();
    bar.getNavWord (Nav::manage).triggerClick();
    pumpUntil ([] { return false; }, 200);
    EXPECT_EQ (view->getPageComponent(), shown);
    EXPECT_EQ (pageLines ("DOWNLOADS"), 2);

    clickAndWait (bar.getNavWord (Nav::system), Page::Settings);
    EXPECT_EQ (bar.getActiveNav(), Nav::system);

    // SETTINGS shows one SIGN OUT, its own beside EDIT ACCOUNT; SUPPORT, which has none, the corner one.
    auto* settings = dynamic_cast<SettingsPage*> (view->getPageComponent());
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (settings->findButtonRow ("EDIT ACCOUNT"), nullptr);
    EXPECT_EQ (visibleButtons ("SIGN OUT"), 1);
    EXPECT_FALSE (view->getSignOutButton().isVisible());

    page = dynamic_cast<PageBase*> (view->getPageComponent());
    ASSERT_NE (page->findChip (Page::Support), nullptr);
    clickAndWait (*page->findChip (Page::Support), Page::Support);
    EXPECT_EQ (visibleButtons ("SIGN OUT"), 1);
    EXPECT_TRUE (view->getSignOutButton().isVisible());

    clickAndWait (bar.getNavWord (Nav::store), Page::AllProducts);
    ASSERT_NE (view->getStage(), nullptr);
    EXPECT_TRUE (view->getStage()->isStoreMode());
    EXPECT_FALSE (view->getSignOutButton().isVisible());
}

TEST_F (HubMainViewTest, TheSelectionSurvivesModelChangesAndRowsAreRefreshedInPlace)
{
    signIn ("stage@example.com");
    clickAndWait (bar.getNavWord (Nav::store), Page::AllProducts);
    auto* stage = view->getStage();
    ASSERT_NE (stage, nullptr);

    auto* koppa = stage->getRail().findRow ("koppa");
    ASSERT_NE (koppa, nullptr);
    koppa->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stage->getSelection() == "koppa"; }));
    EXPECT_EQ (stage->getPlate().getFace().name, "KOPPA");
    EXPECT_NE (stage->findAction ("PRODUCT PAGE"), nullptr);

    const auto rebuilds = stage->getRail().rebuildCount();
    const auto inPlace = stage->getRail().refreshInPlaceCount();
    view->getModel().rescanInstalled(); // a model change that keeps every row
    ASSERT_TRUE (pumpUntil ([&] { return stage->getRail().refreshInPlaceCount() > inPlace; }));
    EXPECT_EQ (stage->getRail().rebuildCount(), rebuilds);
    EXPECT_EQ (stage->getSelection(), "koppa");
    ASSERT_NE (stage->getRail().findRow ("koppa"), nullptr);
    EXPECT_TRUE (stage->getRail().findRow ("koppa")->isSelected());

    // The plan row: SUBSCRIBE without a subscription, which opens the subscription page.
    stage->getRail().findRow (hub::planId)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stage->getSelection() == hub::planId; }));
    ASSERT_NE (stage->findAction ("SUBSCRIBE"), nullptr);
    stage->findAction ("SUBSCRIBE")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! openedUrls().isEmpty(); }));
}

TEST_F (HubMainViewTest, AShelfTileOpensTheStoreOnItsProduct)
{
    signIn ("shelf@example.com");
    auto* stage = view->getStage();
    ASSERT_NE (stage, nullptr);
    ASSERT_EQ (stage->getShelf().size(), 2u); // a store suggestion and the plan
    stage->getShelf().front()->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return view->getPage() == Page::AllProducts; }));
    ASSERT_NE (view->getStage(), nullptr);
    EXPECT_FALSE (view->getStage()->getSelection().isEmpty());
    EXPECT_NE (view->getStage()->getSelection(), hub::planId);
    EXPECT_EQ (bar.getActiveNav(), Nav::store);
}

// The pictures of every page visited once stayed decoded for the whole run, under a budget sized for the
// largest screens. Those of a page left go once the page shown was drawn, and are decoded again if it
// comes back.
TEST_F (HubMainViewTest, ThePicturesOfAPageLeftAreLetGoOnceTheNextPageWasDrawn)
{
    service.setOwnedProducts ("pictures@example.com", {"koppa"});
    signIn ("pictures@example.com");
    auto& pictures = *hub::DecodedPictures::shared();

    ASSERT_TRUE (drawUntilSettled());
    ASSERT_EQ (view->getStage()->getPlate().getFace().name, "KOPPA");
    const auto heldForMyProducts = pictures.bytesHeld();
    ASSERT_GT (heldForMyProducts, 0);

    clickAndWait (bar.getNavWord (Nav::store), Page::AllProducts);
    ASSERT_TRUE (drawUntilSettled());
    ASSERT_NE (view->getStage()->getPlate().getFace().name, "KOPPA");
    ASSERT_GT (pictures.bytesHeld(), 0) << "the store's face has pictures of its own";

    clickAndWait (bar.getNavWord (Nav::library), Page::MyProducts);
    ASSERT_TRUE (drawUntilSettled());
    EXPECT_EQ (pictures.bytesHeld(), heldForMyProducts);

    // The samples page covers the whole view, whose own paint is then left out.
    clickAndWait (bar.getNavWord (Nav::samples), Page::Samples);
    EXPECT_TRUE (drawUntilSettled());

    clickAndWait (bar.getNavWord (Nav::manage), Page::Downloads);
    ASSERT_TRUE (drawUntilSettled());
    EXPECT_EQ (pictures.bytesHeld(), 0) << "the downloads page draws no pictures";
}

/** A signed-in view whose account owns DROSK, with an older DROSK in the per-user VST3 folder of a home of
    the test's own (and the Downloads folder there too). */
struct HubMainViewWithHome : HubMainViewTest
{
    HubMainViewWithHome()
    {
        info.getParentDirectory().createDirectory();
        info.replaceWithText (R"({ "Name": "DROSK", "Version": "1.0.0" })");
    }

    void SetUp() override
    {
#if JUCE_WINDOWS
        GTEST_SKIP() << "the test's home holds the Linux per-user plugin folder (~/.vst3); Windows takes its "
                        "plugin folders from the shell";
#endif
        HubMainViewTest::SetUp();
    }

    juce::File downloads() const
    {
        return home.path().getChildFile ("Downloads");
    }

    hub::test::TemporaryFolder home;
    hub::test::ScopedEnvironmentVariable homeVariable{"HOME", home.path().getFullPathName().toStdString()};
    juce::File info = home.path().getChildFile (".vst3/DROSK.vst3/Contents/Resources/moduleinfo.json");
};

TEST_F (HubMainViewWithHome, ReleaseNotesStayOpenAndButtonsAndTilesStayWhileTheModelChanges)
{
    service.setOwnedProducts ("notes@example.com", {"drosk"});
    signIn ("notes@example.com");
    auto* stage = view->getStage();
    ASSERT_NE (stage, nullptr);
    stage->select ("drosk");
    ASSERT_NE (stage->findAction ("RELEASE NOTES"), nullptr);
    stage->findAction ("RELEASE NOTES")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stage->getNotesPanel().isVisible(); }));

    // A change that keeps the plate's words: the same buttons, refreshed, and the notes stay.
    auto* update = stage->findAction ("UPDATE");
    ASSERT_NE (update, nullptr);
    ASSERT_FALSE (stage->getShelf().empty());
    const auto* tile = stage->getShelf().front().get();
    const auto actionRebuilds = stage->actionRebuildCount();
    const auto inPlace = stage->getRail().refreshInPlaceCount();
    view->getModel().rescanInstalled();
    ASSERT_TRUE (pumpUntil ([&] { return stage->getRail().refreshInPlaceCount() > inPlace; }));
    EXPECT_TRUE (stage->getNotesPanel().isVisible());
    EXPECT_EQ (stage->findAction ("UPDATE"), update);
    EXPECT_EQ (stage->getShelf().front().get(), tile);
    EXPECT_EQ (stage->actionRebuildCount(), actionRebuilds);

    // DROSK removed by hand: other words, new buttons, and the notes of the still selected DROSK stay.
    info.getParentDirectory().getParentDirectory().getParentDirectory().deleteRecursively();
    view->getModel().rescanInstalled();
    ASSERT_TRUE (pumpUntil ([&] { return stage->findAction ("INSTALL") != nullptr; }));
    EXPECT_GT (stage->actionRebuildCount(), actionRebuilds);
    EXPECT_EQ (stage->getSelection(), "drosk");
    EXPECT_TRUE (stage->getNotesPanel().isVisible());

    // Another product: the notes close.
    const auto& rows = stage->getRail().getRows();
    const auto other = std::find_if (rows.begin(), rows.end(),
                                     [] (const auto& row) { return row->getData().id != "drosk"; });
    ASSERT_NE (other, rows.end());
    (*other)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return stage->getSelection() != "drosk"; }));
    EXPECT_FALSE (stage->getNotesPanel().isVisible());
}

TEST_F (HubMainViewWithHome, TheDockShowsADownloadPausesResumesAndFinishesIt)
{
    service.setOwnedProducts ("dock@example.com", {"drosk"});
    service.injectFault ("/files/installers/drosk-setup.run", devservice::Fault::slow (64 * 1024), 0);
    signIn ("dock@example.com");
    auto& dock = view->getDock();
    EXPECT_FALSE (dock.isVisible());

    auto* stage = view->getStage();
    ASSERT_NE (stage, nullptr);
    stage->select ("drosk");
    ASSERT_NE (stage->findAction ("UPDATE"), nullptr);
    const auto pageHeight = view->getPageComponent()->getHeight();
    stage->findAction ("UPDATE")->triggerClick();

    // Downloading: the dock takes the bottom of the view, the page gives way, the timer ticks.
    ASSERT_TRUE (pumpUntil ([&] { return dock.getState().phase == hub::DockPhase::downloading; }));
    ASSERT_TRUE (pumpUntil ([&] { return dock.getState().progress > 0.0; }));
    EXPECT_TRUE (dock.isVisible());
    EXPECT_EQ (dock.getBounds(), view->getLocalBounds().removeFromBottom (HubDock::height));
    EXPECT_EQ (view->getPageComponent()->getHeight(), pageHeight - HubDock::height);
    EXPECT_EQ (dock.getState().title, "DROSK");
    EXPECT_EQ (dock.getState().line, "PLUGIN INSTALLER");
    EXPECT_TRUE (dock.isTicking());
    EXPECT_EQ (dock.getPauseButton().getButtonText(), "PAUSE");
    EXPECT_EQ (dock.getColour(), juce::Colour (0xffd0574f)); // DROSK's colour

    // PAUSE: amber PAUSED with how far it got, RESUME offered, no ticking.
    dock.getPauseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dock.getState().phase == hub::DockPhase::paused; }));
    EXPECT_EQ (dock.getPauseButton().getButtonText(), "RESUME");
    EXPECT_TRUE (dock.getState().detail.contains (" OF ")) << dock.getState().detail;
    EXPECT_GT (dock.getState().progress, 0.0);
    EXPECT_FALSE (dock.isTicking());

    // RESUME, and the rest arrives: DOWNLOAD COMPLETE, then the dock goes and the page has its height back.
    service.clearFaults();
    dock.getPauseButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dock.getState().phase == hub::DockPhase::completed; }, 30000));
    EXPECT_EQ (dock.getState().line, "DOWNLOAD COMPLETE");
    EXPECT_TRUE (downloads().getChildFile ("drosk-setup.run").existsAsFile());
    EXPECT_TRUE (log.contains ("[Download] resuming drosk from the .part on disk"));
    ASSERT_TRUE (pumpUntil ([&] { return ! dock.isVisible(); }, 10000));
    EXPECT_EQ (view->getPageComponent()->getHeight(), pageHeight);

    // One log line per phase change: hidden at the start, then down, paused, down again, complete, hidden.
    const std::pair<const char*, int> phases[] = {
        {"downloading", 2}, {"paused", 1}, {"completed", 1}, {"hidden", 2}};

    for (const auto& [phase, expected] : phases)
    {
        int lines = 0;

        for (const auto& line : log.snapshot())
            lines += line.startsWith (juce::String ("[DownloadBar] phase=") + phase + " ") ? 1 : 0;

        EXPECT_EQ (lines, expected) << phase;
    }
}

TEST_F (HubMainViewWithHome, CancelInTheDockLeavesItHiddenAndItsHelpLinkShowsSupport)
{
    service.setOwnedProducts ("cancel@example.com", {"drosk"});
    service.injectFault ("/files/installers/drosk-setup.run", devservice::Fault::slow (64 * 1024), 0);
    signIn ("cancel@example.com");
    auto& dock = view->getDock();
    view->getStage()->select ("drosk");
    auto* update = view->getStage()->findAction ("UPDATE");
    ASSERT_NE (update, nullptr);
    update->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return dock.getState().phase == hub::DockPhase::downloading; }));

    dock.getHelpLink().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return view->getPage() == Page::Support; }));
    EXPECT_TRUE (log.contains ("[Dock] help link -> support"));
    EXPECT_TRUE (dock.isVisible()); // the dock stays over every page

    dock.getCancelButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! view->getModel().isDownloading(); }));
    EXPECT_TRUE (pumpUntil ([&] { return ! dock.isVisible(); })) << dock.getState().line;

    // Whatever else the ended download posted leaves it hidden.
    ASSERT_TRUE (hub::test::runPostedMessages());
    EXPECT_FALSE (dock.isVisible()) << dock.getState().line;
    EXPECT_EQ (dock.getState().phase, hub::DockPhase::hidden);
}
} // namespace

TEST_F (HubMainViewTest, SamplesKeepsOneCatalogueAndPlayerPerSessionAndAsksTheModelAboutOwnership)
{
    signIn ("demo@ombrix.test");
    auto* samples = view->getSamples();
    ASSERT_NE (samples, nullptr);

    clickAndWait (bar.getNavWord (Nav::samples), Page::Samples);
    ASSERT_NE (dynamic_cast<hub::samples::SamplesPage*> (view->getPageComponent()), nullptr);
    ASSERT_TRUE (
        pumpUntil ([&] { return samples->model().allSettled() && samples->model().ledgerState() != 0; }));

    // Owned (the catalog's record) though never downloaded; free; in the ledger; only one sample of it
    // in the ledger and not owned.
    EXPECT_TRUE (samples->model().isOnAccount ("velvet-keys-pack"));
    EXPECT_TRUE (samples->model().isOnAccount ("odd-corners"));
    EXPECT_TRUE (samples->model().isOnAccount ("drum-forge"));
    EXPECT_FALSE (samples->model().isOnAccount ("night-textures"));

    // Another page and back: the same catalogue and player, not a new one per visit.
    auto* player = &samples->player();
    clickAndWait (bar.getNavWord (Nav::library), Page::MyProducts);
    clickAndWait (bar.getNavWord (Nav::samples), Page::Samples);
    EXPECT_EQ (view->getSamples(), samples);
    EXPECT_EQ (&view->getSamples()->player(), player);

    // Signing out while the page shows: the page goes first, then the session's samples objects.
    view->endSession();
    EXPECT_EQ (view->getPage(), Page::MyProducts);
    EXPECT_EQ (view->getSamples(), nullptr);
}
