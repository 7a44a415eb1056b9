// The product stage (LIBRARY and STORE) read from a signed-in model against the local service: what the
// person sees after an action taken there, and after a catalog that could not be loaded.

#include "catalog/StageFacts.h"
#include "catalog/CatalogTestSupport.h"
#include "platform/PlatformTexts.h"
#include "support/LocalService.h"
#include "support/ManualScheduler.h"

#include <gtest/gtest.h>

using namespace hub;
using hub::test::pumpUntil;

namespace
{
constexpr const char* owner = "stage.user@example.com";

// Where the hub reads the Downloads folder (the platform's registry, faked here).
constexpr const char* shellFoldersKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* downloadsValueName = "{374DE290-123F-4565-9164-39C4925E467B}";

class StageFactsTest : public hub::test::LocalServiceTest
{
protected:
    void SetUp() override
    {
        LocalServiceTest::SetUp();
        registry->setString (shellFoldersKey, downloadsValueName, downloads.path().getFullPathName());
    }

    std::unique_ptr<HubModel> signedIn()
    {
        HubModel::Options options;
        options.cacheFile = support.supportFolder().getChildFile ("catalog-cache.json");
        options.vst3Folders = [this] { return tree.folders; };
        options.schedule = [this] (int delayMs, std::function<void()> callback)
        { scheduler.schedule (delayMs, std::move (callback)); };

        auto model = std::make_unique<HubModel> (options);
        model->signIn (owner, service.signToken (owner));
        EXPECT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }, hub::test::catalogueGuardMs));
        return model;
    }

    static StageInputs stageOf (const HubModel& model) { return stageInputsOf (model, {}); }

    std::shared_ptr<hub::test::FakeRegistryReader> registry =
        std::make_shared<hub::test::FakeRegistryReader>();
    platform::ScopedServices withRegistry{[this]
                                          {
                                              auto s = platform::services();
                                              s.registry = registry;
                                              return s;
                                          }()};
    hub::test::TemporaryFolder downloads;
    hub::test::Vst3Tree tree;
    hub::test::ManualScheduler scheduler;
};
} // namespace

TEST_F (StageFactsTest, InstallOfAProductWithoutAnInstallerForThisSystemSaysSoOnTheStage)
{
    // HALDEN is the account's, but the service publishes no installer of it for this system.
    service.setOwnedProducts (owner, {"halden"});
    auto model = signedIn();
    const auto before = buildFace (stageOf (*model), "halden");
    ASSERT_FALSE (before.primary.empty());
    ASSERT_EQ (before.primary.front().word, "INSTALL");
    EXPECT_EQ (stageNotice (stageOf (*model), "halden").text, "");

    model->install ("halden");

    const auto notice = stageNotice (stageOf (*model), "halden");
    EXPECT_EQ (notice.text, platform::platformTexts().noInstallerNotice);
    EXPECT_FALSE (notice.amber);
    EXPECT_FALSE (model->isDownloading());

    // It speaks of "this product": beside another product (or the plan) the stage says nothing.
    EXPECT_EQ (stageNotice (stageOf (*model), "varnel").text, "");
    EXPECT_EQ (stageNotice (stageOf (*model), planId).text, "");

    // It asks the person to know something, not to wait: it stays until another notice replaces it.
    scheduler.advanceTo (10 * HubModel::noticeClearMs);
    EXPECT_EQ (stageNotice (stageOf (*model), "halden").text, platform::platformTexts().noInstallerNotice);
}

TEST_F (StageFactsTest, ACatalogThatCouldNotBeLoadedIsAnErrorWithRetryNotAnEmptyAccount)
{
    struct Case
    {
        const char* name;
        devservice::Fault fault;
        const char* detail;
    };

    const Case cases[] = {
        {"the service fails", devservice::Fault::statusWithJson (500, "server_error"),
         "THE PRODUCT CATALOG COULD NOT BE LOADED."},
        {"the service lists no products", devservice::Fault::answer (200, R"({"products": []})"),
         "THE PRODUCT CATALOG COULD NOT BE LOADED."},
    };

    service.setOwnedProducts (owner, {"drosk"});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.injectFault ("/api/productsManifest", c.fault, 0);
        auto model = signedIn();

        for (const auto storeMode : {false, true})
        {
            SCOPED_TRACE (storeMode ? "STORE" : "LIBRARY");
            const auto rail = buildRail (stageOf (*model), storeMode);
            ASSERT_EQ (rail.size(), 1u);
            EXPECT_EQ (rail[0].title, storeMode ? "PLUGINS" : "LIBRARY");
            EXPECT_EQ (rail[0].count, "") << "no count: nothing was counted";
            EXPECT_TRUE (rail[0].rows.empty());
            EXPECT_EQ (rail[0].empty.headline, "COULD NOT LOAD THE CATALOG");
            EXPECT_EQ (rail[0].empty.headlineColour, StageColour::amber);
            EXPECT_EQ (rail[0].empty.detail, c.detail);
            EXPECT_TRUE (rail[0].empty.offersRetry);

            // Nothing can be selected; the plate says what happened in the page's own words.
            EXPECT_EQ (resolveSelection (rail, {}), "");
            const auto face = catalogFailureFace (stageOf (*model), storeMode);
            EXPECT_EQ (face.status, "CATALOG NOT AVAILABLE");
            EXPECT_EQ (face.statusColour, StageColour::amber);
            EXPECT_EQ (face.name, storeMode ? "STORE" : "LIBRARY");
            EXPECT_EQ (face.tagline, "The product catalog could not be loaded.");
            EXPECT_TRUE (face.primary.empty() && face.secondary.empty()) << "RETRY is the rail's";
        }

        // The rail says it; the notice line does not say it twice.
        EXPECT_EQ (stageNotice (stageOf (*model), {}).text, "");

        // RETRY (a refresh) once the service answers again: the account's products, and the error gone.
        service.clearFaults();
        model->refresh();
        ASSERT_TRUE (pumpUntil ([&model] { return ! model->isRefreshing(); }, hub::test::catalogueGuardMs));
        const auto rail = buildRail (stageOf (*model), false);
        ASSERT_EQ (rail.size(), 2u);
        EXPECT_FALSE (rail[0].rows.empty());
        EXPECT_FALSE (rail[0].empty.offersRetry);
        EXPECT_EQ (resolveSelection (rail, {}), "drosk");
        EXPECT_FALSE (model->catalogFailed());
        EXPECT_EQ (catalogFailureFace (stageOf (*model), false).name, "");
    }
}
