/*
 * Drives runCatalogRefresh against the local service. This covers the manifest fetch, the
 * owned-products and subscription calls, the VST3 folder scan, label choice, the on-disk cache and
 * the boot callback. Each test builds its request with requestFor, which signs a token for the
 * account and points the scan at the fixture's temporary folders. run passes no boot callback, so
 * only the final result is seen. subscriptionStatusOf texts and the escaping of the account
 * address in queries are tested alongside.
 */
#include "catalog/CatalogRefresh.h"
#include "catalog/CatalogTestSupport.h"
#include "core/JsonGuard.h"
#include "support/LocalService.h"

#include <gtest/gtest.h>

using namespace hub;
using hub::test::entryOf;
using hub::test::labelsOf;

namespace
{
const juce::String demo ("demo@ombrix.test");
const juce::String subscriber ("subscriber@ombrix.test");
// The separator that the status texts place between parts, built from UTF-8 bytes so comparisons
// do not depend on how the source file is encoded.
const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));

class CatalogRefreshTest : public hub::test::LocalServiceTest
{
protected:
    // Each call signs a fresh token for the given address. The cache sits in the test support
    // folder, and only the fixture's three folders are scanned.
    RefreshRequest requestFor (const juce::String& email)
    {
        RefreshRequest request;
        request.email = email;
        request.token = service.signToken (email);
        request.cacheFile = support.supportFolder().getChildFile ("catalog-cache.json");
        request.vst3Folders = tree.folders;
        return request;
    }

    CatalogResult run (const RefreshRequest& request) { return runCatalogRefresh (request, nullptr); }

    // A member, so every test starts from empty VST3 folders that are removed with the fixture.
    hub::test::Vst3Tree tree;
};
} // namespace

TEST_F (CatalogRefreshTest, OwnedProductsAndManifestGiveTheSignedInLabels)
{
    // The bundle names differ from the ids in case and prefix, yet both are found, as the drosk
    // scan line and koppa's installedVersion show.
    tree.install (0, "Ombrix DROSK", "2.3.0");
    tree.install (2, "KOPPA", "1.8.0");

    const auto result = run (requestFor (demo));

    EXPECT_TRUE (result.catalogOk);
    EXPECT_TRUE (result.accountOk);
    EXPECT_FALSE (result.unauthorized);
    EXPECT_EQ (result.message, "");
    EXPECT_FALSE (result.subscription.allAccess);

    // For the demo account: free ids give FREE, owned products give OWNED, and everything else
    // gives NOT OWNED. Installation does not change the label, so an installed drosk stays NOT
    // OWNED. The hidden product has no entry.
    const std::map<juce::String, juce::String> expected{{"drosk", "NOT OWNED"},
                                                        {"koppa", "OWNED"},
                                                        {"varnel", "FREE"},
                                                        {"brel", "NOT OWNED"},
                                                        {"halden", "NOT OWNED"},
                                                        {"lunet-free", "FREE"},
                                                        {"drum-forge", "OWNED"},
                                                        {"velvet-keys-pack", "OWNED"},
                                                        {"night-textures", "NOT OWNED"},
                                                        {"odd-corners", "FREE"}};
    EXPECT_EQ (labelsOf (result.entries), expected);
    EXPECT_EQ (result.entries.front().product.id, "drosk"); // manifest order, the hidden product left out

    EXPECT_TRUE (log.contains ("[Catalog] tamber is hidden by product policy - not shown anywhere"));
    EXPECT_TRUE (log.contains ("[Catalog] ownedProducts -> 4 item(s)")) << log.text();
    EXPECT_TRUE (log.contains ("[Catalog] subscription -> all_access=0 status=none"));
    EXPECT_TRUE (log.contains ("[Scan] drosk: probed=12 found=1 version=2.3.0")) << log.text();
    EXPECT_TRUE (log.contains ("[Scan] brel: probed=12 found=0 version=-"));

    // A NOT OWNED entry is not highlighted while a FREE one is. hasContent stays false for drosk.
    const auto* drosk = entryOf (result.entries, "drosk");
    ASSERT_NE (drosk, nullptr);
    EXPECT_TRUE (drosk->installed);
    EXPECT_EQ (drosk->installedVersion, "2.3.0");
    EXPECT_FALSE (drosk->labelHighlighted);
    EXPECT_FALSE (drosk->hasContent);
    EXPECT_TRUE (entryOf (result.entries, "varnel")->labelHighlighted);
    EXPECT_EQ (entryOf (result.entries, "koppa")->installedVersion, "1.8.0");
}

TEST_F (CatalogRefreshTest, AllAccessIncludesWhatTheProductAllowsAndShowsTheRenewal)
{
    // The subscriber has all access, so products that allow it read INCLUDED. Free products keep
    // FREE and are not marked included.
    const auto result = run (requestFor (subscriber));

    ASSERT_TRUE (result.catalogOk);
    EXPECT_TRUE (result.subscription.allAccess);
    EXPECT_TRUE (result.subscription.renewing);

    const auto labels = labelsOf (result.entries);
    EXPECT_EQ (labels.at ("drosk"), "INCLUDED");
    EXPECT_EQ (labels.at ("halden"), "INCLUDED"); // allAccessIncluded null reads as included
    EXPECT_EQ (labels.at ("brel"), "NOT OWNED");  // the camel-case false wins over the snake-case true
    EXPECT_EQ (labels.at ("varnel"), "FREE");     // free comes before included
    EXPECT_EQ (labels.at ("drum-forge"), "INCLUDED");
    EXPECT_TRUE (entryOf (result.entries, "drosk")->labelHighlighted);
    EXPECT_FALSE (entryOf (result.entries, "varnel")->included);

    // With a renewing subscription the text begins with ACTIVE, the separator and RENEWS, and no
    // action is offered.
    const auto status = subscriptionStatusOf (result.subscription);
    EXPECT_TRUE (status.text.startsWith ("ACTIVE" + dot + "RENEWS ")) << status.text;
    EXPECT_EQ (status.action, "");
}

TEST_F (CatalogRefreshTest, ARefusedSessionOnEitherAccountCallIsUnauthorized)
{
    // A 401 from either account call marks the session unauthorized but leaves accountOk true,
    // with the sessionRenewed message.
    for (const auto* path : {"/api/getSubscription", "/api/getOwnedProducts"})
    {
        SCOPED_TRACE (path);
        service.injectFault (path, devservice::Fault::statusWithJson (401, "unauthorized"));
        const auto result = run (requestFor (demo));
        EXPECT_TRUE (result.unauthorized);
        EXPECT_TRUE (result.accountOk);
        EXPECT_EQ (result.message, CatalogMessages::sessionRenewed);
    }

    // The reason alone is enough, whatever the status.
    service.injectFault ("/api/getOwnedProducts", devservice::Fault::statusWithJson (403, "unauthorized"));
    EXPECT_TRUE (run (requestFor (demo)).unauthorized);

    // A token the service does not accept.
    auto request = requestFor (demo);
    // An unaccepted token makes the result unauthorized as well, but unlike the injected 401
    // answers above, accountOk ends false.
    request.token = "forged";
    const auto forged = run (request);
    EXPECT_TRUE (forged.unauthorized);
    EXPECT_FALSE (forged.accountOk);
}

TEST_F (CatalogRefreshTest, FailingAccountCallsLeaveTheManifestAlone)
{
    // One account call answering 200, even without JSON, keeps accountOk true and leaves the
    // message empty.
    service.injectFault ("/api/getOwnedProducts", devservice::Fault::statusWithJson (500, "server_error"));
    service.injectFault ("/api/getSubscription", devservice::Fault::nonJsonBody());

    const auto result = run (requestFor (demo));
    EXPECT_TRUE (result.catalogOk);
    EXPECT_TRUE (result.accountOk); // the subscription answered 200, if not with JSON
    EXPECT_EQ (result.message, "");

    // When both calls fail, ownership is unknown: labels fall back to NOT OWNED except for free
    // products, and the productsNotLoaded message is set.
    service.injectFault ("/api/getOwnedProducts", devservice::Fault::statusWithJson (500, "server_error"));
    service.injectFault ("/api/getSubscription", devservice::Fault::statusWithHtml (502));
    const auto failed = run (requestFor (demo));
    EXPECT_FALSE (failed.accountOk);
    EXPECT_FALSE (failed.unauthorized);
    EXPECT_EQ (failed.message, CatalogMessages::productsNotLoaded);
    EXPECT_EQ (labelsOf (failed.entries).at ("koppa"), "NOT OWNED");
    EXPECT_EQ (labelsOf (failed.entries).at ("varnel"), "FREE");
}

TEST_F (CatalogRefreshTest, ManifestFailuresGiveNoEntriesAndKeepTheCache)
{
    // A good run writes the cache as a single line ending in CRLF. The loop then checks that no
    // failing answer overwrites it.
    const auto request = requestFor (demo);
    ASSERT_TRUE (run (request).catalogOk);
    ASSERT_TRUE (request.cacheFile.existsAsFile());
    const auto goodCache = request.cacheFile.loadFileAsString();
    EXPECT_TRUE (goodCache.endsWith ("}\r\n"));
    EXPECT_EQ (goodCache.indexOf ("\n"), goodCache.length() - 1); // one line
    EXPECT_TRUE (log.text().contains ("[Catalog] cache written: "));

    struct Case
    {
        devservice::Fault fault;
        const char* message;
    };

    // An empty product list and a non-array products value count as failures just like a 503 or
    // over-deep nesting. Every case leaves no entries and an unchanged cache.
    const Case cases[] = {
        {devservice::Fault::statusWithJson (503, "maintenance"), CatalogMessages::catalogNotLoaded},
        {devservice::Fault::answer (200, R"({"ok":true,"data":{"products":[]}})"),
         CatalogMessages::catalogNotLoaded},
        {devservice::Fault::answer (200, R"({"ok":true,"data":{"products":"drosk"}})"),
         CatalogMessages::catalogNotLoaded},
        {devservice::Fault::deeplyNestedJson(), CatalogMessages::catalogNotLoaded},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        service.injectFault ("/api/productsManifest", c.fault);
        const auto result = run (request);
        EXPECT_FALSE (result.catalogOk);
        EXPECT_TRUE (result.entries.empty());
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (request.cacheFile.loadFileAsString(), goodCache);
    }

    // An address that cannot be reached gives the separate catalogUnreachable message and still
    // keeps the cache.
    hub::test::ScopedEnvironmentVariable dead ("API_BASE_URL", deadAddress().toStdString());
    const auto unreachable = run (request);
    EXPECT_EQ (unreachable.message, CatalogMessages::catalogUnreachable);
    EXPECT_EQ (request.cacheFile.loadFileAsString(), goodCache);
}

TEST_F (CatalogRefreshTest, BootEntriesComeFromTheCacheWithBootLabels)
{
    auto request = requestFor (demo);
    // With bootFromCache set, the callback receives entries built from the cache before the
    // network answer.
    request.bootFromCache = true;

    std::vector<std::vector<ProductEntry>> boots;
    // Entries are taken by value and moved into boots, one vector per callback.
    const auto collect = [&boots] (std::vector<ProductEntry> entries)
    { boots.push_back (std::move (entries)); };

    // No cache yet: nothing to boot from.
    runCatalogRefresh (request, collect);
    EXPECT_TRUE (boots.empty());

    // The first run found no cache and made no callback, but it wrote the cache, so this run calls
    // back exactly once.
    runCatalogRefresh (request, collect);
    ASSERT_EQ (boots.size(), 1u);
    // Boot labels come from the cache alone: free products read FREE and all others are empty,
    // since ownership is not known yet. The cache holds 11 products including the hidden one,
    // which is still filtered out of the entries.
    const auto labels = labelsOf (boots[0]);
    EXPECT_EQ (labels.at ("varnel"), "FREE");
    EXPECT_EQ (labels.at ("odd-corners"), "FREE");
    EXPECT_EQ (labels.at ("koppa"), "");
    EXPECT_EQ (labels.at ("drosk"), "");
    EXPECT_EQ (labels.count ("tamber"), 0u);
    EXPECT_TRUE (log.text().contains ("[Catalog] cache read: 11 product(s), ")) << log.text();
    EXPECT_TRUE (log.text().contains (" sn onceki tur"));
}

TEST_F (CatalogRefreshTest, ACorruptCacheIsIgnoredAndReplacedByTheNextGoodAnswer)
{
    auto request = requestFor (demo);
    request.bootFromCache = true;
    request.cacheFile.getParentDirectory().createDirectory();

    int boots = 0;
    const auto count = [&boots] (std::vector<ProductEntry>) { ++boots; };

    // A truncated answer, invalid bytes, an empty product list and an empty file must each read
    // back as no products.
    const char* corrupt[] = {"{\"ok\":true,\"data\":{\"products\":[{\"id\":\"drosk\"", "\xff\xfe\x00garbage",
                             "{\"products\":[]}", ""};

    for (const auto* text : corrupt)
    {
        SCOPED_TRACE (text);
        request.cacheFile.replaceWithText (text);
        readCatalogCache (request.cacheFile);
        EXPECT_TRUE (readCatalogCache (request.cacheFile).empty());
    }

    // A cache file that exists but decodes to nothing is logged as ignored.
    EXPECT_TRUE (log.contains ("[Catalog] cache is here but decoded 0 product(s) - ignored"));

    // A corrupt cache makes no boot callback. The refresh still succeeds and replaces the file
    // with the 11-product answer.
    request.cacheFile.replaceWithText (corrupt[0]);
    ASSERT_TRUE (runCatalogRefresh (request, count).catalogOk);
    EXPECT_EQ (boots, 0);
    EXPECT_EQ (readCatalogCache (request.cacheFile).size(), 11u);

    // The bare form of the answer reads as well as the wrapped one.
    request.cacheFile.replaceWithText (R"({"products":[{"id":"drosk"},{"id":"varnel"}]})");
    EXPECT_EQ (readCatalogCache (request.cacheFile).size(), 2u);

    // Nothing is written for an answer that is not an object or array, or where the folder cannot be.
    EXPECT_FALSE (writeCatalogCache (request.cacheFile, juce::var ("text")));
    // A plain file named where a directory must go makes folder creation fail, so the write
    // returns false and the earlier 2-product cache is untouched.
    const auto blocker = tree.temp.path().getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file where a folder should be"));
    EXPECT_FALSE (writeCatalogCache (blocker.getChildFile ("catalog-cache.json"),
                                     hub::parseJsonGuarded (R"({"products":[{"id":"x"}]})")));
    EXPECT_EQ (readCatalogCache (request.cacheFile).size(), 2u);
}

TEST (SubscriptionStatus, TextsAndDates)
{
    struct Case
    {
        bool allAccess;
        const char* status;
        bool renewing;
        const char* periodEnd;
        juce::String text;
        const char* action;
    };

    // With all access, a parseable end date is shown as day without padding, month and year
    // ("2026-03-07T12:00:00Z" gives "7 MAR 2026"). Unparseable text is uppercased as it stands, an
    // empty end shows just ACTIVE, and renewing picks RENEWS over UNTIL. Without all access, a
    // status of "cancelled" in any case gives CANCELLED and anything else NOT SUBSCRIBED, always
    // with the SUBSCRIBE action.
    const Case cases[] = {
        {true, "active", true, "", "ACTIVE", ""},
        {true, "active", true, "2026-03-07T12:00:00Z", "ACTIVE" + dot + "RENEWS 7 MAR 2026", ""},
        {true, "active", false, "2026-12-24T12:00:00.000Z", "ACTIVE" + dot + "UNTIL 24 DEC 2026", ""},
        {true, "active", false, "next spring", "ACTIVE" + dot + "UNTIL NEXT SPRING", ""},
        {true, "active", false, "2026-13-40", "ACTIVE" + dot + "UNTIL 2026-13-40", ""},
        {false, "Cancelled", false, "2026-03-07", "CANCELLED", "SUBSCRIBE"},
        {false, "none", false, "", "NOT SUBSCRIBED", "SUBSCRIBE"},
        {false, "past_due", false, "", "NOT SUBSCRIBED", "SUBSCRIBE"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SubscriptionInfo info;
        info.allAccess = c.allAccess;
        info.status = c.status;
        info.renewing = c.renewing;
        info.currentPeriodEnd = c.periodEnd;
        const auto status = subscriptionStatusOf (info);
        EXPECT_EQ (status.text, c.text);
        EXPECT_EQ (status.action, c.action);
    }
}

TEST_F (CatalogRefreshTest, TheAccountAddressTravelsEscapedInTheQuery)
{
    // "+" and "&" read as a space and a new parameter when sent bare; the service would then see another
    // address than the token's and refuse it.
    for (const auto* email : {"o.brien+hub@ombrix.test", "a&b=(c)@ombrix.test", "ünï@ombrix.test"})
    {
        SCOPED_TRACE (email);
        // Decoded from UTF-8 so the non-ASCII address reaches both the token and the query intact.
        const auto address = juce::String (juce::CharPointer_UTF8 (email));
        const auto fetch = fetchOwnedProducts (address, service.signToken (address));
        EXPECT_TRUE (fetch.result.ok) << fetch.result.status << " " << fetch.result.reason;
    }
}
