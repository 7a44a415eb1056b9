// The samples page's two felt latencies, measured on the real page over 100,000 rows in 200 packs:
// - a keystroke in the search field to the repainted page (the table's visible rows drawn into an image,
//   with everything the page rebuilds around them), beside the browse logic's own pass for the same
//   keystroke measured in the same run (the page may add at most 16 ms on top of it);
// - a click on a warm row (its heard copy already in the previews cache, the device already open) through
//   the page's click rule to the first audio block holding sound, pulled by a stand-in device on its own
//   thread every 11.6 ms as a 44.1 kHz output would;
// - the message thread's busy share while the page is shown and a download runs (the hub model tells its
//   listeners ten times a second), above its share with nothing to do, beside the same share when every
//   notice rebuilt the page's view, measured in the same run. Goal: at most 2 %.

#include "BenchLogging.h"
#include "PacedOutput.h"
#include "catalog/HubModel.h"
#include "core/JsonGuard.h"
#include "samples/SampleBrowser.h"
#include "samples/SamplesHub.h"
#include "samples/SamplesPageState.h"
#include "samples/components/SamplesPage.h"

#include <DevService.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include <time.h>

namespace
{
using namespace hub::samples;
using bench::Clock;
using bench::PacedOutput;

constexpr int packCount = 200;
constexpr int rowsPerPack = 500;
constexpr double rate = bench::outputRate;

const char* const words[] = {"Dusty",   "Bright", "Dark",  "Warm", "Crisp", "Deep",  "Lofi",
                             "Vintage", "Drum",   "Bass",  "Keys", "Pad",   "Vocal", "Synth",
                             "Perc",    "Kick",   "Snare", "Hat",  "Chord", "Lead"};
const char* const keystrokes[] = {"d", "da", "dar", "dark", "dar", "da", "d", "l", "lo", "loo", "loop", ""};

DirectoryOutcome bigDirectory()
{
    juce::Random random (20261213);
    DirectoryOutcome directory;
    directory.ok = true;

    for (int p = 0; p < packCount; ++p)
    {
        Pack pack;
        pack.id = "bench-pack-" + juce::String (p).paddedLeft ('0', 3);
        pack.name = "Bench Pack " + juce::String (p);

        for (int r = 0; r < rowsPerPack; ++r)
        {
            Row row;
            const auto loop = random.nextInt (3) != 0;
            row.id = pack.id + "-" + juce::String (r);
            row.index = r + 1;
            row.title = juce::String (words[random.nextInt (20)]) + " " + words[random.nextInt (20)] +
                        (loop ? " Loop " : " Hit ") + juce::String (r);
            row.bpm = loop ? 70 + random.nextInt (110) : 0;
            row.bpmKnown = loop;
            row.key = random.nextBool() ? "Am" : "C";
            row.category = "Drums";
            row.format = "WAV";
            row.file = pack.name + "/" + row.title + ".wav";
            row.pack = pack.id;
            row.durationMs = 200 + random.nextInt (16000);
            row.form = loop ? Form::loop : Form::oneShot;
            row.browseCategory = 1 + random.nextInt (7);
            pack.samples.push_back (row);
        }

        directory.packs.push_back (std::move (pack));
    }

    return directory;
}

/** The hub's samples objects over the big catalogue, and the page on a 1440 × 852 area in SOUNDS. */
struct Fixture
{
    Fixture()
    {
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        // The download benchmark's installer lands in a folder of the run's own.
        folder.getChildFile ("user-dirs.dirs")
            .replaceWithText ("XDG_DOWNLOAD_DIR=\"" + folder.getChildFile ("downloads").getFullPathName() +
                              "\"\n");
        folder.getChildFile ("downloads").createDirectory();
        service = std::make_unique<devservice::DevService> (devservice::DevService::Options{});

        if (! service->start())
            std::abort();

        // The page's own refresh fails, so the catalogue handed in stays as it is.
        ::setenv ("API_BASE_URL", service->baseUrl().toRawUTF8(), 1);
        service->injectFault ("/api/packDirectory", devservice::Fault::statusWithJson (500, "down"), 0);
        service->injectFault ("/api/packSamples", devservice::Fault::statusWithJson (404, "unknown_pack"), 0);
        logging.emplace (&quiet);

        SamplesHub::Options options;
        options.favouritesFile = folder.getChildFile ("favourites.json");
        options.service.previewsFolder = folder.getChildFile ("previews");
        options.makeOutput = [this]
        {
            auto out = std::make_unique<PacedOutput>();
            output = out.get();
            return out;
        };
        samples = std::make_unique<SamplesHub> (std::move (options));
        samples->model().applyDirectory (bigDirectory());

        page = std::make_unique<SamplesPage> (hubModel, *samples);
        page->setBounds (0, 0, 1440, 852);
        page->getState().browser().switchTab (browse::SOUNDS);
        settle();
    }

    ~Fixture()
    {
        page.reset();
        samples.reset();
        logging.reset();
        service.reset();
        folder.deleteRecursively();
    }

    void settle()
    {
        for (int i = 0; i < 40 && (samples->model().isRefreshing() || samples->model().pendingCount() > 0);
             ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    std::optional<ScopedBenchLogger> logging;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("page-bench", "", false);
    std::unique_ptr<devservice::DevService> service;
    hub::HubModel hubModel;
    std::unique_ptr<SamplesHub> samples;
    std::unique_ptr<SamplesPage> page;
    PacedOutput* output = nullptr;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

/** A keystroke typed into the search field, then the page painted as the screen would show it. */
void keystrokeToRepaintedPage (benchmark::State& state)
{
    auto& f = fixture();
    auto& editor = f.page->getSearchEditor();
    juce::Image canvas (juce::Image::ARGB, f.page->getWidth(), f.page->getHeight(), true);
    size_t i = 0;

    for (auto _ : state)
    {
        // The editor posts its change message; the message's work is what is measured, so it is run
        // here at once rather than after a turn of the message loop.
        editor.setText (keystrokes[i++ % std::size (keystrokes)], false);
        editor.onTextChange();
        juce::Graphics g (canvas);
        f.page->paintEntireComponent (g, true);
    }

    state.counters["rows"] = (double) f.samples->model().packs().size() * rowsPerPack;
    editor.setText ("dar", false);
    editor.onTextChange();
    state.counters["visible"] = (double) f.page->getState().view().rows.size();
}

/** The reference: the browse logic's own pass for the same keystrokes, over the same catalogue. */
void keystrokeBrowseLogicOnly (benchmark::State& state)
{
    auto& f = fixture();
    SampleBrowser browser (f.samples->model(), f.samples->favourites(), [] (const Row&) { return false; });
    browser.switchTab (browse::SOUNDS);
    size_t i = 0;

    for (auto _ : state)
    {
        browser.setSearch (keystrokes[i++ % std::size (keystrokes)]);
        benchmark::DoNotOptimize (browser.visibleRows().size());
    }
}

/** Writes a second of a chord as a WAV file. */
void writeTone (const juce::File& file)
{
    const auto frames = (int) rate;
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (
                c, i, 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** A click on the play cell of a warm row, alternating between two rows so every click loads. */
void warmRowClickToFirstBlock (benchmark::State& state)
{
    auto& f = fixture();
    auto& page = f.page->getState();
    f.page->getSearchEditor().setText ("", false);
    f.page->getSearchEditor().onTextChange();
    page.browser().openPack ("bench-pack-000");

    for (int i = 0; i < 2; ++i)
    {
        const auto* row = page.rowAt (i);
        const auto cached = f.samples->service().previewsFolder().getChildFile (
            SampleService::heardCopyName (row->pack, row->file));
        cached.getParentDirectory().createDirectory();
        writeTone (cached);
    }

    const auto columns = pagerules::tableColumns (1000, true);
    auto& player = f.samples->player();
    page.clickRow (0, 10, columns); // the device opens once, outside the measurement
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    int next = 1;

    for (auto _ : state)
    {
        player.stop();
        f.output->arm();
        const auto start = Clock::now();
        page.clickRow (next, 10, columns);
        const auto sound = f.output->awaitSound();
        state.SetIterationTime (std::chrono::duration<double> (sound - start).count());
        next = 1 - next;
    }

    player.stop();
}
/** CPU time the calling thread has used. */
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec / 1e9;
}

/** The share of the wall time the message thread was busy while running the message loop for a while. */
double busyShareOver (int milliseconds)
{
    const auto cpuBefore = threadCpuSeconds();
    const auto wallBefore = Clock::now();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    const auto wall = std::chrono::duration<double> (Clock::now() - wallBefore).count();
    return (threadCpuSeconds() - cpuBefore) / wall;
}

/** Rebuilds the page's view on every notice of the hub model, as the page once did. */
struct RebuildOnEveryNotice final : hub::HubModel::Listener
{
    explicit RebuildOnEveryNotice (SamplesPageState& stateToUse)
        : state (stateToUse)
    {
    }

    void hubModelChanged() override
    {
        juce::MessageManager::callAsync ([this] { state.rebuild(); });
    }

    SamplesPageState& state;
};

struct CountNotices final : hub::HubModel::Listener, SamplesModel::Listener
{
    void hubModelChanged() override { ++count; }
    void samplesModelChanged() override { ++samplesCount; }
    int count = 0;
    int samplesCount = 0;
};

/** The message thread's busy share over a second of a running download, the page shown in SOUNDS. With
    range (1) every notice also rebuilds the view, as before the page coalesced them: the reference. */
void messageThreadShareDuringADownload (benchmark::State& state)
{
    auto& f = fixture();
    auto& model = f.hubModel;
    f.page->getSearchEditor().setText ("", false);
    f.page->getSearchEditor().onTextChange();
    f.page->getState().browser().switchTab (browse::SOUNDS);

    if (static bool signedIn = false; ! std::exchange (signedIn, true))
    {
        const juce::String email = "demo@ombrix.test";
        model.signIn (email, f.service->signToken (email));
    }

    // The sign-in also refreshes the samples catalogue (its requests fail here, leaving the big one in
    // place); the second measured is the download's alone.
    auto& samples = f.samples->model();

    for (int i = 0;
         i < 6000 && (model.isRefreshing() || samples.isRefreshing() || samples.pendingCount() > 0); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    RebuildOnEveryNotice rebuilder (f.page->getState());
    const auto rebuildOnEveryNotice = state.range (0) == 1;

    if (rebuildOnEveryNotice)
        model.addListener (&rebuilder);

    CountNotices counter;
    model.addListener (&counter);
    samples.addListener (&counter);

    double idleShares = 0;

    for (auto _ : state)
    {
        // The message loop as run here polls: its share with nothing to do is measured first and taken off.
        const auto idle = busyShareOver (1000);
        // Slow enough to run through the whole measured second.
        f.service->injectFault ("/files/installers/drosk-setup.run", devservice::Fault::slow (16 * 1024));
        model.startInstallerDownload ("drosk");
        const auto downloading = busyShareOver (1000);
        const auto wasDownloading = model.isDownloading();
        model.cancel();

        for (int i = 0; i < 200 && model.isDownloading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        if (! wasDownloading)
        {
            state.SkipWithError ("the download was not running through the measured second");
            break;
        }

        idleShares += idle;
        state.SetIterationTime (std::max (0.0, downloading - idle));
    }

    model.removeListener (&counter);
    samples.removeListener (&counter);

    if (rebuildOnEveryNotice)
        model.removeListener (&rebuilder);

    state.counters["notices_per_s"] = (double) counter.count / (double) state.iterations();
    state.counters["idle_share"] = idleShares / (double) state.iterations();
    state.counters["samples_notices"] = (double) counter.samplesCount;
    state.counters["rows"] = (double) packCount * rowsPerPack;
}
} // namespace

BENCHMARK (keystrokeToRepaintedPage)->Unit (benchmark::kMillisecond);
BENCHMARK (keystrokeBrowseLogicOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (warmRowClickToFirstBlock)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (40);
// Reported as a "time" that is the busy share: 0.02 s reads as 2 %.
BENCHMARK (messageThreadShareDuringADownload)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (3)
    ->Arg (0)
    ->Arg (1);
