// The sample browser's work on every keystroke of its search field, over a catalogue of 100,000 rows in
// 200 packs loaded from the local service: the filter-and-sort pass with two filters and a sort by name,
// and the popular order. Each is reported beside a reference measured in the same run: the same filters
// and sort done the plain way, reading every row's texts again on each pass and each comparison.

#include "BenchLogging.h"
#include "core/JsonGuard.h"
#include "samples/SampleBrowser.h"

#include <DevService.h>
#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <malloc.h>

#include <cstdlib>
#include <memory>

namespace
{
using namespace hub::samples;

constexpr int packCount = 200;
constexpr int rowsPerPack = 500;

const char* const words[] = {"Dusty",   "Bright", "Dark",  "Warm", "Crisp", "Deep",  "Lofi",
                             "Vintage", "Drum",   "Bass",  "Keys", "Pad",   "Vocal", "Synth",
                             "Perc",    "Kick",   "Snare", "Hat",  "Chord", "Lead"};
const char* const keys[] = {"C", "Cm", "C#m",   "Dbmaj", "D",  "Dm",  "Ebm", "E",  "Em",  "F", "Fm", "F#m",
                            "G", "Gm", "Abmaj", "A",     "Am", "Bbm", "B",   "Bm", "Am7", "",  "",   ""};
const char* const categories[] = {"Drums", "Bass & 808", "Vocals", "Instruments", "FX", "Construction Kits"};

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

/** The directory answer: every row embedded, as a store with a large catalogue could send it. */
juce::String catalogueJson()
{
    juce::Random random (20261213);
    juce::Array<juce::var> packs;

    for (int p = 0; p < packCount; ++p)
    {
        const auto packId = "bench-pack-" + juce::String (p).paddedLeft ('0', 3);
        auto* pack = new juce::DynamicObject();
        pack->setProperty ("id", packId);
        pack->setProperty ("name", "Bench Pack " + juce::String (p));
        pack->setProperty ("releasedAt", juce::String (2020 + p % 6) + "-" +
                                             juce::String (1 + p % 12).paddedLeft ('0', 2) + "-" +
                                             juce::String (1 + p % 28).paddedLeft ('0', 2) + "T00:00:00Z");
        juce::Array<juce::var> rows;

        for (int r = 0; r < rowsPerPack; ++r)
        {
            const auto loop = random.nextInt (3) != 0;
            const auto bpm = 70 + random.nextInt (110);
            const juce::String title = juce::String (words[random.nextInt (20)]) + " " +
                                       words[random.nextInt (20)] +
                                       (loop ? " Loop " + juce::String (bpm) : " Hit " + juce::String (r));
            auto* row = new juce::DynamicObject();
            row->setProperty ("id", packId + "-" + juce::String (r));
            row->setProperty ("title", title);

            if (loop)
                row->setProperty ("bpm", bpm);

            row->setProperty ("key", keys[random.nextInt (24)]);
            row->setProperty ("category", categories[random.nextInt (6)]);
            row->setProperty ("browseCategory", categories[random.nextInt (6)]);
            row->setProperty ("tags",
                              juce::StringArray ({words[random.nextInt (20)], loop ? "Loops" : "One Shots"}));
            row->setProperty ("format", random.nextBool() ? "WAV" : "AIFF");
            row->setProperty ("file", "Bench Pack " + juce::String (p) + "/" + (loop ? "Loops/" : "Hits/") +
                                          title + ".wav");
            row->setProperty ("durationMs", 200 + random.nextInt (16000));
            row->setProperty ("bytes", 10000 + random.nextInt (2000000));

            if (random.nextInt (4) == 0)
                row->setProperty ("previewURL", "http://127.0.0.1/files/previews/" + packId + "/" +
                                                    juce::String (r) + ".ogg");

            rows.add (juce::var (row));
        }

        pack->setProperty ("samples", rows);
        packs.add (juce::var (pack));
    }

    auto* data = new juce::DynamicObject();
    data->setProperty ("packs", packs);
    auto* envelope = new juce::DynamicObject();
    envelope->setProperty ("ok", true);
    envelope->setProperty ("data", juce::var (data));
    return juce::JSON::toString (juce::var (envelope), true);
}

struct Catalogue
{
    Catalogue()
    {
        folder.createDirectory();
        ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
        service = std::make_unique<devservice::DevService> (devservice::DevService::Options{});

        if (! service->start())
            std::abort();

        ::setenv ("API_BASE_URL", service->baseUrl().toRawUTF8(), 1);
        service->injectFault ("/api/packSamples", devservice::Fault::statusWithJson (404, "unknown_pack"), 0);

        // The log lines go nowhere: the benchmark measures the browser, not the disk.
        logging.emplace (&quiet);

        // The directory is parsed by the catalogue's own reader; it is handed to the model directly because
        // the service client logs every answer through a redaction that is far too slow for tens of
        // megabytes on this branch.
        // Everything allocated from here on and still held at the end is the catalogue's.
        const auto before = heapInUse();
        DirectoryOutcome directory;
        directory.ok = true;

        {
            const auto answer = hub::parseJsonGuarded (catalogueJson());

            if (const auto* packs = dataOf (answer).getProperty ("packs", {}).getArray())
            {
                for (const auto& item : *packs)
                {
                    Pack pack;
                    int failed = 0;

                    if (parsePack (item, pack, failed))
                        directory.packs.push_back (std::move (pack));
                }
            }
        }

        model = std::make_unique<SamplesModel> (SamplesAccount{}, [] (const juce::String&) { return false; });
        model->applyDirectory (std::move (directory));

        while (! model->allSettled())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        favourites = std::make_unique<Favourites> (folder.getChildFile ("favourites.json"));
        browser = std::make_unique<SampleBrowser> (*model, *favourites, [] (const Row&) { return false; });
        browser->visibleRows(); // the per-row facts, worked out once per catalogue change
        rowBytes = heapInUse() - before;
        rows = (int) browser->candidateRows().size();
    }

    ~Catalogue()
    {
        browser.reset();
        model.reset();
        logging.reset();
        service.reset();
        folder.deleteRecursively();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    std::optional<ScopedBenchLogger> logging;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("samples-bench", "", false);
    std::unique_ptr<devservice::DevService> service;
    std::unique_ptr<SamplesModel> model;
    std::unique_ptr<Favourites> favourites;
    std::unique_ptr<SampleBrowser> browser;
    size_t rowBytes = 0;
    int rows = 0;
};

Catalogue& catalogue()
{
    static Catalogue instance;
    return instance;
}

/** The search whose result size both keystroke benchmarks report, so they can be checked against each
    other. */
const char* const countedSearch = "dar";

const char* const keystrokes[] = {"d", "da", "dar", "dark", "dar", "da", "d", "l", "lo", "loo", "loop"};

void report (benchmark::State& state, size_t visible)
{
    auto& c = catalogue();
    state.counters["rows"] = c.rows;
    state.counters["visible"] = (double) visible;
    state.counters["heapMB"] = (double) c.rowBytes / (1024.0 * 1024.0);
}

/** Two filters (loops, minor keys), a sort by name, and the search text changing on every pass. */
void keystrokeWithTwoFiltersByName (benchmark::State& state)
{
    auto& c = catalogue();
    auto& b = *c.browser;
    b.switchTab (browse::SOUNDS);
    b.clearFilters();
    b.chooseRailChip ("type", "LOOP");
    b.chooseRailChip ("key", "MINOR");

    if (b.state().sortKey != browse::SortKey::name || ! b.state().ascending)
        b.setSort (browse::SortKey::name);

    b.visibleRows(); // the name order, worked out once per catalogue change
    size_t i = 0;

    for (auto _ : state)
    {
        b.setSearch (keystrokes[i++ % std::size (keystrokes)]);
        benchmark::DoNotOptimize (b.visibleRows().size());
    }

    b.setSearch (countedSearch);
    report (state, b.visibleRows().size());
}

/** The reference: the same pass reading the rows' texts afresh, and comparing titles ignoring case. */
void keystrokeWithTwoFiltersByNamePlain (benchmark::State& state)
{
    auto& c = catalogue();
    const auto candidates = c.browser->candidateRows();

    const auto pass = [&] (const juce::String& search)
    {
        std::vector<const Row*> rows;

        for (const auto* row : candidates)
            if (row->form != Form::oneShot && keyRoot (row->key).isNotEmpty() &&
                keyMode (row->key) == keyname::minor && row->title.toLowerCase().contains (search))
                rows.push_back (row);

        std::stable_sort (rows.begin(), rows.end(),
                          [] (const Row* a, const Row* b)
                          { return a->title.compareIgnoreCase (b->title) < 0; });
        return rows.size();
    };

    size_t i = 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (pass (keystrokes[i++ % std::size (keystrokes)]));

    report (state, pass (countedSearch));
}

/** The popular order of every row, without filters. */
void popularOrderOfAllRows (benchmark::State& state)
{
    auto& c = catalogue();
    auto& b = *c.browser;
    b.switchTab (browse::SOUNDS);
    b.clearFilters();

    if (b.state().sortKey != browse::SortKey::popular)
        b.setSort (browse::SortKey::popular);

    size_t visible = 0;

    for (auto _ : state)
    {
        b.setSearch ({});
        visible = b.visibleRows().size();
        benchmark::DoNotOptimize (visible);
    }

    report (state, visible);
}

/** The reference: the popular order planned afresh from the rows on every pass. */
void popularOrderOfAllRowsPlanned (benchmark::State& state)
{
    auto& c = catalogue();
    const auto candidates = c.browser->candidateRows();
    size_t visible = 0;

    for (auto _ : state)
    {
        visible = c.browser->popularOrder (candidates).size();
        benchmark::DoNotOptimize (visible);
    }

    report (state, visible);
}
/** The first pass after the candidates changed (a pack's list arrived, or the view moved between a pack and
    all sounds), when the per-row facts and the order in use are worked out again: a pack is opened and
    shown, then all sounds are shown again. */
void firstPassAfterCatalogueChange (benchmark::State& state)
{
    auto& c = catalogue();
    auto& b = *c.browser;
    size_t visible = 0;

    for (auto _ : state)
    {
        b.openPack ("bench-pack-000");
        benchmark::DoNotOptimize (b.visibleRows().size());
        b.switchTab (browse::SOUNDS);
        visible = b.visibleRows().size();
        benchmark::DoNotOptimize (visible);
    }

    report (state, visible);
}
} // namespace

BENCHMARK (keystrokeWithTwoFiltersByName)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (keystrokeWithTwoFiltersByNamePlain)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (popularOrderOfAllRows)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (popularOrderOfAllRowsPlanned)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (5)
    ->ReportAggregatesOnly (true);
BENCHMARK (firstPassAfterCatalogueChange)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);
