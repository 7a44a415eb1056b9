// The signed-in view against the local service: pages chosen from the chrome words and the pages' own
// links, the stage's selection across rebuilds, and the rows refreshed in place.

#include "ui/HubMainView.h"
#include "samples/SamplesHub.h"
#include "samples/components/SamplesPage.h"
#include "support/LocalService.h"
#include "ui/HubChromeBar.h"
#include "ui/HubLookAndFeel.h"
#include "ui/HubStageScreen.h"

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
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void signIn (const juce::String& email)
    {
        view = std::make_unique<HubMainView>();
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

    void clickAndWait (juce::Button& button, Page expected)
    {
        button.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return view->getPage() == expected; })) << hub::pageWord (expected);
    }

    HubLookAndFeel lookAndFeel;
    HubChromeBar bar;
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
