/*
 * Drives HubModel against a local test service and a fake VST3 folder tree. It checks what the
 * model shows after sign-in, boot from the cache, a refused session, a failed refresh, a session
 * change mid-request, timed notices and page opening. Each test builds its model through
 * makeModel, which puts the cache in the support folder, reads install folders from the tree on
 * every call and hands the model's delayed callbacks to a manual scheduler, so time moves only
 * when a test advances it. Network waits go through pumpUntil, and faults are injected on the
 * service before the call that should meet them.
 */
#include "catalog/HubModel.h"
#include "catalog/CatalogTestSupport.h"
#include "support/LocalService.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace hub;
using hub::test::labelsOf;
using hub::test::pumpUntil;

namespace
{
using hub::test::ManualScheduler;

// Counts change notifications, so a test can assert how many times the model notified its
// listeners, or that it did not notify them at all.
struct CountingListener final : public HubModel::Listener
{
    void hubModelChanged() override { ++calls; }
    int calls = 0;
};

class HubModelTest : public hub::test::LocalServiceTest
{
protected:
    // Each call builds a fresh model on the same cache file, so a later model in one test can boot
    // from what an earlier one left there.
    std::unique_ptr<HubModel> makeModel()
    {
        HubModel::Options options;
        options.cacheFile = support.supportFolder().getChildFile ("catalog-cache.json");
        // The lambda reads tree.folders at call time, so bundles installed after construction show
        // up on the next rescan.
        options.vst3Folders = [this] { return tree.folders; };
        // Delays go to the manual scheduler instead of a real timer, so nothing scheduled runs
        // until a test calls advanceTo.
        options.schedule = [this] (int delayMs, std::function<void()> callback)
        { scheduler.schedule (delayMs, std::move (callback)); };
        return std::make_unique<HubModel> (options);
    }

    // Signs in with a token the service signs for that email, then pumps until the first refresh
    // ends. A failed ASSERT here returns from this helper only, so the calling test keeps running.
    void signInAndWait (HubModel& model, const juce::String& email)
    {
        model.signIn (email, service.signToken (email));
        ASSERT_TRUE (pumpUntil ([&model] { return ! model.isRefreshing(); }));
    }

    hub::test::Vst3Tree tree;
    ManualScheduler scheduler;
};
} // namespace

TEST_F (HubModelTest, ASignedInModelHasEntriesLabelsInstallStatesAndStatuses)
{
    // Both bundles exist before the model is built. The drosk one is installed behind the catalog
    // version and reads UPDATE AVAILABLE, while the koppa one reads INSTALLED.
    tree.install (0, "Ombrix DROSK", "2.3.0");
    tree.install (1, "Ombrix KOPPA", "1.8.0");

    auto model = makeModel();
    CountingListener listener;
    model->addListener (&listener);
    signInAndWait (*model, "demo@ombrix.test");

    // The first sign-in makes the auth state version 1; the session-change test relies on it
    // counting up from here.
    EXPECT_TRUE (log.contains ("[Session] auth state version 1 (sign in)"));
    EXPECT_TRUE (model->hasAskedAccount());
    EXPECT_GE (listener.calls, 3); // sign-in reset, refresh start, result
    // All ten catalog entries load, and an id that is not in the catalog gives a null pointer
    // rather than an entry.
    EXPECT_EQ (model->entries().size(), 10u);
    EXPECT_EQ (model->catalogMessage(), "");
    EXPECT_EQ (model->subscriptionStatus().text, "NOT SUBSCRIBED");
    EXPECT_EQ (model->subscriptionStatus().action, "SUBSCRIBE");
    EXPECT_EQ (model->findEntry ("tamber"), nullptr);

    struct Case
    {
        const char* id;
        const char* label;
        const char* status;
    };

    // Labels come from the demo account, which owns koppa and drum-forge but not drosk or halden.
    // Status text comes from install state: drosk is installed behind the catalog, and halden has
    // no bundle yet.
    const Case cases[] = {
        {"drosk", "NOT OWNED", "UPDATE AVAILABLE"},  {"koppa", "OWNED", "INSTALLED"},
        {"varnel", "FREE", "READY TO INSTALL"},      {"drum-forge", "OWNED", "NOT DOWNLOADED"},
        {"halden", "NOT OWNED", "READY TO INSTALL"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto* entry = model->findEntry (c.id);
        ASSERT_NE (entry, nullptr);
        EXPECT_EQ (entry->label, c.label);
        EXPECT_EQ (cardStatusText (model->cardStatus (*entry), isPlugin (entry->product)), c.status);
    }

    // Among the listed cases only drosk shows an update, which matches a count of one.
    EXPECT_EQ (model->updatesCount(), 1);

    // Flashing a finished download puts the entry's display name on the download bar, and the bar
    // stays idle.
    model->flashFinished ("drosk");
    EXPECT_EQ (model->downloadBarState().finishedLabel, "DROSK");
    EXPECT_FALSE (model->downloadBarState().busy);

    // My products keep the model's order. The NOT OWNED drosk and halden stay out, while free
    // items are included.
    juce::StringArray mine;
    for (const auto& e : model->myProducts())
        mine.add (e.product.id);
    EXPECT_EQ (mine, juce::StringArray (
                         {"koppa", "varnel", "lunet-free", "drum-forge", "velvet-keys-pack", "odd-corners"}));

    // A plugin is fetched as its installer, a pack as its archive: the addresses the service publishes.
    EXPECT_EQ (HubModel::downloadAddress (*model->findEntry ("drosk")),
               service.baseUrl() + "/files/installers/drosk-setup.run");
    EXPECT_EQ (HubModel::downloadAddress (*model->findEntry ("drum-forge")),
               service.baseUrl() + "/files/packs/drum-forge.zip");

    // A bundle installed later shows after a rescan.
    tree.install (2, "HALDEN", "0.9.0");
    // The rescan sends exactly one notification and finds HALDEN through the tree.folders lambda,
    // which is read at call time.
    const auto before = listener.calls;
    model->rescanInstalled();
    EXPECT_EQ (listener.calls, before + 1);
    EXPECT_TRUE (model->findEntry ("halden")->installed);
    EXPECT_EQ (cardStatusText (model->cardStatus (*model->findEntry ("halden")), true), "INSTALLED");

    model->removeListener (&listener);
}

TEST_F (HubModelTest, BootDrawsTheCacheFirstThenTheFullLabels)
{
    {
        // The first model signs in fully so the cache file holds the catalog; the model is
        // destroyed when this block ends.
        auto first = makeModel();
        signInAndWait (*first, "demo@ombrix.test");
        ASSERT_FALSE (first->entries().empty());
    }

    // The manifest is held for 1000 ms, so the second model is still refreshing while it shows the
    // cached cards.
    service.injectFault ("/api/productsManifest", devservice::Fault::delayBeforeHeaders (1000));
    auto model = makeModel();
    model->signIn ("demo@ombrix.test", service.signToken ("demo@ombrix.test"));

    ASSERT_TRUE (pumpUntil ([&model] { return ! model->entries().empty(); }));
    ASSERT_TRUE (model->isRefreshing());
    EXPECT_FALSE (model->hasAskedAccount());
    EXPECT_TRUE (
        log.contains ("[Catalog] boot drew 10 card(s) from the cache; the account has not been asked yet"));
    // Cached cards keep only the labels that need no account: FREE survives, and an ownership
    // label stays empty until the account answers.
    EXPECT_EQ (model->findEntry ("varnel")->label, "FREE");
    EXPECT_EQ (model->findEntry ("koppa")->label, "");

    // Starting a refresh while one runs does nothing and tells nobody.
    CountingListener listener;
    model->addListener (&listener);
    model->refresh();
    EXPECT_EQ (listener.calls, 0);
    model->removeListener (&listener);

    ASSERT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }));
    EXPECT_EQ (model->findEntry ("koppa")->label, "OWNED");
    // There are two manifest requests in all, one per model, which shows the extra refresh above
    // sent no request.
    EXPECT_EQ (service.requestCount ("/api/productsManifest"), 2);
}

TEST_F (HubModelTest, ARefusedSessionCallsTheShellAndAppliesNothing)
{
    auto model = makeModel();
    int refused = 0;
    // The shell hook is a plain callback; the test counts how often the model calls it.
    model->sessionRefused = [&refused] { ++refused; };

    // Only the subscription call fails with 401, and that alone makes the model drop the session
    // and apply no catalog.
    service.injectFault ("/api/getSubscription", devservice::Fault::statusWithJson (401, "unauthorized"));
    signInAndWait (*model, "demo@ombrix.test");

    EXPECT_EQ (refused, 1);
    EXPECT_TRUE (model->entries().empty());
    EXPECT_FALSE (model->hasAskedAccount());
    EXPECT_TRUE (log.contains ("[Session] server refused the stored session (401) - signing out"));
}

TEST_F (HubModelTest, ACatalogFailureAfterASuccessEmptiesTheListAndSaysSo)
{
    auto model = makeModel();
    signInAndWait (*model, "subscriber@ombrix.test");
    ASSERT_EQ (model->entries().size(), 10u);
    // The subscriber account has all-access, and its refresh succeeds before the fault is
    // injected.
    EXPECT_TRUE (model->subscription().allAccess);

    service.injectFault ("/api/productsManifest", devservice::Fault::statusWithJson (500, "server_error"));
    model->refresh();
    ASSERT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }));

    // A failed refresh keeps no stale entries from the earlier success: the list empties and the
    // fixed catalog message appears.
    EXPECT_TRUE (model->entries().empty());
    EXPECT_EQ (model->catalogMessage(), CatalogMessages::catalogNotLoaded);
}

TEST_F (HubModelTest, AResultOfAnEndedSessionNeverReachesTheNextAccount)
{
    auto model = makeModel();
    // The demo session's manifest is held for 300 ms, so its answer lands after the sign-out and
    // the next sign-in.
    service.injectFault ("/api/productsManifest", devservice::Fault::delayBeforeHeaders (300));
    model->signIn ("demo@ombrix.test", service.signToken ("demo@ombrix.test"));
    // Sign-in, sign-out and sign-in again give auth versions 1, 2 and 3. A result started under an
    // earlier version must not be applied.
    model->signOut();
    EXPECT_TRUE (log.contains ("[Session] auth state version 2 (sign out)"));

    signInAndWait (*model, "subscriber@ombrix.test");
    // Waiting for the subscriber's owned-products log line, then running the loop 50 ms more,
    // gives the delayed demo response time to arrive before the checks.
    ASSERT_TRUE (pumpUntil ([this] { return log.text().contains ("[Catalog] ownedProducts -> 4 item(s)"); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // INCLUDED is the subscriber's label; the demo account would have shown OWNED, so the stale
    // answer was not applied.
    EXPECT_EQ (model->findEntry ("koppa")->label, "INCLUDED");
    EXPECT_EQ (model->getEmail(), "subscriber@ombrix.test");
    EXPECT_EQ (model->authVersion(), 3);
}

TEST_F (HubModelTest, NoticesClearOnlyWhenTheirGenerationIsCurrent)
{
    auto model = makeModel();
    CountingListener listener;
    model->addListener (&listener);

    // FIRST is set before any time passes and SECOND at 3000, and each lasts 6000 ms. FIRST's
    // clearing finds a newer generation and leaves SECOND in place, which then clears at 9000.
    // That gives three notifications: two sets and one real clear.
    model->setNotice ("FIRST", true);
    scheduler.advanceTo (3000);
    model->setNotice ("SECOND", true);
    scheduler.advanceTo (6000);
    EXPECT_EQ (model->notice(), "SECOND");
    scheduler.advanceTo (8999);
    EXPECT_EQ (model->notice(), "SECOND");
    scheduler.advanceTo (9000);
    EXPECT_EQ (model->notice(), "");
    EXPECT_EQ (listener.calls, 3);

    // A notice set without auto-clear schedules nothing, so it outlives any amount of time and no
    // work is pending.
    model->setNotice ("PRESS OPEN INSTALLER", false);
    scheduler.advanceTo (100000);
    EXPECT_EQ (model->notice(), "PRESS OPEN INSTALLER");
    EXPECT_TRUE (scheduler.pending.empty());

    // Both are set at 100000. The cache notice clears after exactly 2400 ms, while the uninstall
    // notice outlasts it and is gone by 104000.
    model->setUninstallNotice ("UNINSTALLED", true);
    model->setCacheNotice ("CACHE CLEARED");
    scheduler.advanceTo (102399);
    EXPECT_EQ (model->cacheNotice(), "CACHE CLEARED");
    scheduler.advanceTo (102400);
    EXPECT_EQ (model->cacheNotice(), "");
    EXPECT_EQ (model->uninstallNotice(), "UNINSTALLED");
    scheduler.advanceTo (104000);
    EXPECT_EQ (model->uninstallNotice(), "");

    // An id that matches no entry is shown as the raw id, and the finished label clears by 105500.
    model->flashFinished ("unknown-id");
    EXPECT_EQ (model->finishedLabel(), "unknown-id");
    EXPECT_EQ (model->downloadBarState().finishedLabel, "unknown-id");
    scheduler.advanceTo (105500);
    EXPECT_EQ (model->finishedLabel(), "");

    // A clearing that comes due after the model is gone does nothing.
    model->setNotice ("LAST", true);
    model->removeListener (&listener);
    // The model is destroyed while the LAST clearing is still queued; advancing runs that clearing
    // and the queue drains.
    model.reset();
    scheduler.advanceTo (200000);
    EXPECT_TRUE (scheduler.pending.empty());
}

TEST_F (HubModelTest, PagesOpenOnlyUsableAddressesThroughTheDesktop)
{
    auto model = makeModel();
    signInAndWait (*model, "demo@ombrix.test");

    // Only a product with a store page opens, and an id that matches no entry also returns false.
    EXPECT_TRUE (model->openPurchasePage ("drosk"));
    EXPECT_FALSE (model->openPurchasePage ("varnel")); // no store page
    EXPECT_FALSE (model->openPurchasePage ("nothing"));
    // Links must be non-blank web addresses, so an anchor, whitespace, an ftp scheme and a script
    // scheme are all refused.
    EXPECT_FALSE (model->openLink ("#"));
    EXPECT_FALSE (model->openLink ("  "));
    EXPECT_FALSE (model->openLink ("ftp://ftp.ombrix.test/pub"));
    EXPECT_FALSE (model->openLink ("javascript:alert(1)"));
    // Surrounding spaces are trimmed before opening, as the recorded address in the expected list
    // shows.
    EXPECT_TRUE (model->openLink (" https://www.ombrix.test/blog/x "));
    // Without the environment variable, the subscribe page opens the account address that appears
    // last but one in the expected list.
    EXPECT_TRUE (model->openSubscribePage());

    {
        // The variable overrides the subscribe address only for this block, and an address hosted
        // by the test service is accepted.
        hub::test::ScopedEnvironmentVariable subscribe (
            "OMBRIX_SUBSCRIBE_URL", (service.baseUrl() + "/account/subscribe").toStdString());
        EXPECT_TRUE (model->openSubscribePage());
    }

    {
        // A file address in the variable is refused, so nothing is opened.
        hub::test::ScopedEnvironmentVariable subscribe ("OMBRIX_SUBSCRIBE_URL", "file:///etc/passwd");
        EXPECT_FALSE (model->openSubscribePage());
    }

    // Refused addresses never reach the desktop, so only these four are recorded, in call order.
    juce::StringArray expected{"https://store.ombrix.test/products/drosk", "https://www.ombrix.test/blog/x",
                               "https://www.ombrix.com/account"};
    expected.add (service.baseUrl() + "/account/subscribe");
    EXPECT_EQ (openedUrls(), expected);
}
