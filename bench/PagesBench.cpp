// The manage and system pages for a catalogue of 500 products, as components over a real hub model signed
// in to the local service, beside a reference measured in the same run:
// - PageBuild500/<page>: making the page and laying it out (its header, blocks and rows). Budget: 16 ms each.
//   The 400 generated plugins are installed in an old version, so Updates lists 400 rows.
// - PageRefreshInPlace500: a running download moves on; the Downloads page works out its signature again,
//   finds it unchanged and refreshes every row in place. Budget: 2 ms.
// - The reference: copying the model's entries once, the floor any page build pays. "ratio" counters give
//   each measure against it.

#include "app/SystemPages.h"
#include "catalog/HubModel.h"
#include "catalog/components/ManagePages.h"
#include "ui/HubLookAndFeel.h"

#include <DevService.h>
#include <benchmark/benchmark.h>

namespace
{
constexpr int catalogueSize = 500;

/** One signed-in model over a local service with 500 more products, and folders of its own. */
struct PagesBenchWorld
{
    PagesBenchWorld()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        devservice::DevService::Options options;
        service = std::make_unique<devservice::DevService> (options);
        service->setExtraProducts (catalogueSize);
        service->start();

        // The hub's own folders and the Downloads folder live in the benchmark's folder.
        juce::Logger::setCurrentLogger (&quiet);
        const auto config = folder.getChildFile ("config");
        config.createDirectory();
        config.getChildFile ("user-dirs.dirs")
            .replaceWithText ("XDG_DOWNLOAD_DIR=\"" + folder.getChildFile ("downloads").getFullPathName() +
                              "\"\n");
        setenv ("API_BASE_URL", service->baseUrl().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

        hub::HubModel::Options modelOptions;
        modelOptions.cacheFile = folder.getChildFile ("catalog-cache.json");
        modelOptions.vst3Folders = [this] { return juce::Array<juce::File>{folder.getChildFile ("vst3")}; };
        model = std::make_unique<hub::HubModel> (modelOptions);
        model->signIn ("bench@example.com", service->signToken ("bench@example.com"));
        pumpUntil ([this] { return model->hasAskedAccount() && ! model->isRefreshing(); });

        // Every generated plugin is installed in an old version: the Updates page lists them all.
        for (int n = 0; n < catalogueSize; ++n)
        {
            if (n % 5 == 4)
                continue;

            const auto info = folder.getChildFile ("vst3/EXTRA " + juce::String (n) +
                                                   ".vst3/Contents/Resources/moduleinfo.json");
            info.getParentDirectory().createDirectory();
            info.replaceWithText (R"({ "Version": "0.1.0" })");
        }

        model->rescanInstalled();
    }

    ~PagesBenchWorld()
    {
        model.reset();
        service->stop();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        folder.deleteRecursively();
    }

    void pumpUntil (const std::function<bool()>& done, int limitMs = 60000)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

        while (! done() && juce::Time::getMillisecondCounter() < giveUpAt)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    /** One copy of the model's entries, the reference: measured in every iteration, beside the work it is
        compared with, so that both see the same state of the machine. */
    double referenceSeconds() const
    {
        const auto start = std::chrono::steady_clock::now();
        auto copy = model->entries();
        benchmark::DoNotOptimize (copy);
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    juce::ScopedJuceInitialiser_GUI gui;
    QuietLogger quiet;
    HubLookAndFeel lookAndFeel;
    juce::File folder = juce::File::createTempFile ("pages-bench");
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<hub::HubModel> model;
};

PagesBenchWorld& world()
{
    // Made on first use and kept to the end of the process: the toolkit must outlive every page.
    static auto* instance = new PagesBenchWorld();
    return *instance;
}

std::unique_ptr<PageBase> makePage (hub::HubModel& model, int which)
{
    switch (which)
    {
        case 0:
            return std::make_unique<DownloadsPage> (model);
        case 1:
            return std::make_unique<UpdatesPage> (model);
        case 2:
            return std::make_unique<SettingsPage> (model);
        default:
            return std::make_unique<SupportPage> (model);
    }
}

void PageBuild500 (benchmark::State& state)
{
    auto& w = world();
    double total = 0.0, reference = 0.0;
    int blocks = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        reference += w.referenceSeconds();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto page = makePage (*w.model, (int) state.range (0));
        page->setSize (1200, 852);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        blocks = page->getNumBlocks();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }

    const auto perBuild = total / (double) state.iterations();
    const char* names[] = {"downloads", "updates", "settings", "support"};
    state.counters["ms"] = perBuild * 1000.0;
    state.counters["ratio"] = total / reference;
    state.counters["blocks"] = blocks;
    state.counters["products"] = (double) w.model->entries().size();
    state.SetLabel (names[state.range (0)]);
}
BENCHMARK (PageBuild500)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

void PageRefreshInPlace500 (benchmark::State& state)
{
    auto& w = world();

    // A download that crawls, so that the refreshes happen while it runs.
    const auto files = w.service->dataFolder().getChildFile ("files");
    files.getChildFile ("generated").createDirectory();
    files.getChildFile ("packs/drum-forge.zip").copyFileTo (files.getChildFile ("generated/extra-4.zip"));
    w.service->injectFault ("/files/generated/", devservice::Fault::slow (1024), 0);
    w.model->startInstallerDownload ("extra-4");
    w.pumpUntil ([&w] { return w.model->isDownloading(); });
    DownloadsPage page (*w.model);
    page.setSize (1200, 852);
    w.pumpUntil ([] { return false; }, 200); // the first progress ticks
    const auto rebuilds = page.rebuildCount();
    double total = 0.0, reference = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        reference += w.referenceSeconds();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        page.refreshFromModel();
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    if (page.rebuildCount() != rebuilds)
        state.SkipWithError ("a download moving on rebuilt the page");

    w.model->cancel();
    w.service->clearFaults();
    w.pumpUntil ([&w] { return ! w.model->isDownloading(); });
    w.pumpUntil ([] { return false; }, 200);

    const auto perRefresh = total / (double) state.iterations();
    state.counters["ms"] = perRefresh * 1000.0;
    state.counters["ratio"] = total / reference;
    state.counters["rows"] = page.getNumBlocks();
}
BENCHMARK (PageRefreshInPlace500)->Unit (benchmark::kMillisecond);
} // namespace
