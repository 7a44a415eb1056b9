// The catalog refresh against the local service, and building the entries of a large catalog with the
// installed scan, each beside a reference measured in the same run:
// - CatalogRefreshOverlap: a whole refresh while the service holds each account request for 200 ms; the
//   reference is the manifest alone plus the slower account request alone. "ratio" should stay at or
//   below 1.25 (the two account requests overlap instead of adding up).
// - BuildEntries500: entries for 500 products, each scanned over three VST3 folders (a fifth of them
//   installed, with moduleinfo.json), on a tree made fresh for every iteration; the reference is the bare
//   existence probes of the same bundle paths. The budget is 50 ms per build.

#include "BenchLogging.h"
#include "catalog/CatalogRefresh.h"
#include "catalog/InstalledProducts.h"
#include "core/StampedFileLogger.h"

#include <DevService.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

struct CatalogService
{
    CatalogService()
    {
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);

        service = std::make_unique<devservice::DevService> (devservice::DevService::Options());

        if (! service->start())
            std::abort();

        for (const auto* path : {"/api/getOwnedProducts", "/api/getSubscription"})
            service->injectFault (path, devservice::Fault::delayBeforeHeaders (accountDelayMs), 0);

        logger = std::make_unique<StampedFileLogger> (folder.getChildFile ("hub-lite.log"));
        logging.emplace (logger.get());
    }

    /** Points the hub at this service (another benchmark may have pointed it elsewhere). */
    void use() const
    {
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("API_BASE_URL", service->baseUrl().toRawUTF8(), 1);
        ::unsetenv ("PRODUCTS_MANIFEST_URL");
        juce::Logger::setCurrentLogger (logger.get());
    }

    static constexpr int accountDelayMs = 200;
    const juce::String email{"demo@ombrix.test"};

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("catalog-bench", "", false);
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<StampedFileLogger> logger;
    std::optional<ScopedBenchLogger> logging;
};

CatalogService& catalogService()
{
    static CatalogService instance;
    return instance;
}

void CatalogRefreshOverlap (benchmark::State& state)
{
    auto& local = catalogService();
    local.use();

    hub::RefreshRequest request;
    request.email = local.email;
    request.token = local.service->signToken (local.email);
    request.cacheFile = local.folder.getChildFile ("catalog-cache.json");

    double referenceTotal = 0.0, refreshTotal = 0.0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        const auto manifest = hub::fetchProductsManifest();
        const auto manifestSeconds = secondsSince (start);

        start = Clock::now();
        const auto owned = hub::fetchOwnedProducts (request.email, request.token);
        const auto ownedSeconds = secondsSince (start);

        start = Clock::now();
        const auto subscription = hub::fetchSubscription (request.token);
        const auto subscriptionSeconds = secondsSince (start);

        start = Clock::now();
        const auto result = hub::runCatalogRefresh (request, nullptr);
        const auto refreshSeconds = secondsSince (start);

        if (! manifest.result.ok || ! owned.result.ok || ! subscription.result.ok || ! result.accountOk)
            state.SkipWithError ("a catalog request failed");

        state.SetIterationTime (refreshSeconds);
        referenceTotal += manifestSeconds + std::max (ownedSeconds, subscriptionSeconds);
        refreshTotal += refreshSeconds;
    }

    const auto n = (double) state.iterations();
    state.counters["refresh_ms"] = refreshTotal / n * 1000.0;
    state.counters["reference_ms"] = referenceTotal / n * 1000.0;
    state.counters["ratio"] = refreshTotal / referenceTotal;
}

/** A catalog of products, a fifth of them installed in one of three VST3 folders. */
struct LargeCatalog
{
    explicit LargeCatalog (int count)
    {
        for (auto& f : folders)
            f.createDirectory();

        for (int i = 0; i < count; ++i)
        {
            hub::CatalogProduct p;
            p.id = "product-" + juce::String (i).paddedLeft ('0', 3);
            p.name = "PRODUCT " + juce::String (i);
            p.type = i % 4 == 0 ? "pack" : "plugin";
            p.latestVersion = "1.2." + juce::String (i % 7);
            products.push_back (p);

            if (i % 5 == 0)
            {
                const auto bundle = folders[i % 3].getChildFile ("Ombrix " + p.id.toUpperCase() + ".vst3");
                const auto info = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
                info.getParentDirectory().createDirectory();
                info.replaceWithText ("{\n  \"Name\": \"" + p.name +
                                      "\",\n  \"Version\": \"1.2.0\",\n"
                                      "  \"Factory Info\": { \"Vendor\": \"Ombrix\" }\n}\n");
            }
        }
    }

    ~LargeCatalog() { root.deleteRecursively(); }

    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("catalog-bench-tree", "", false);
    juce::Array<juce::File> folders{root.getChildFile ("usr-lib-vst3"),
                                    root.getChildFile ("usr-local-lib-vst3"),
                                    root.getChildFile ("home-vst3")};
    std::vector<hub::CatalogProduct> products;
};

void BuildEntries500 (benchmark::State& state)
{
    catalogService().use();
    double referenceTotal = 0.0, buildTotal = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto catalog = std::make_unique<LargeCatalog> (500);
        state.ResumeTiming();

        auto start = Clock::now();
        const auto entries =
            hub::buildEntries (catalog->products, {}, {}, hub::LabelRules::signedIn, {}, catalog->folders);
        const auto buildSeconds = secondsSince (start);

        start = Clock::now();
        int found = 0;

        for (const auto& p : catalog->products)
            for (const auto& candidate : hub::nameCandidates (p.id, p.name))
                for (const auto& folder : catalog->folders)
                    found += folder.getChildFile (candidate + ".vst3").isDirectory() ? 1 : 0;

        const auto referenceSeconds = secondsSince (start);

        if (entries.size() != 500 || found != 100)
            state.SkipWithError ("the scan found the wrong bundles");

        state.SetIterationTime (buildSeconds);
        buildTotal += buildSeconds;
        referenceTotal += referenceSeconds;

        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }

    const auto n = (double) state.iterations();
    state.counters["build_ms"] = buildTotal / n * 1000.0;
    state.counters["probe_reference_ms"] = referenceTotal / n * 1000.0;
    state.counters["ratio_to_probes"] = buildTotal / referenceTotal;
    state.counters["ratio_to_50ms_budget"] = buildTotal / n / 0.050;
}
} // namespace

BENCHMARK (CatalogRefreshOverlap)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
BENCHMARK (BuildEntries500)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
