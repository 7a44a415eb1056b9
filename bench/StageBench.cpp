// The product stage's rules for a catalog of 500 products, beside a reference measured in the same run:
// - StagePage500/library and /store: the rail's groups, the selection and the plate's record, as a page
//   shows them. Budget: 16 ms each (one frame at 60 Hz).
// - StageRefreshInPlace500: a download moves on; the rail is worked out again and its signature compared
//   with the shown one (equal, so the rows are refreshed instead of rebuilt). Budget: 2 ms.
// - StageReference500: copying the 500 entries once, the floor any page build pays. "ratio" counters give
//   each build against it.

#include "catalog/StageRules.h"

#include <benchmark/benchmark.h>

namespace
{
std::vector<hub::ProductEntry> catalog500()
{
    std::vector<hub::ProductEntry> entries;

    for (int i = 0; i < 500; ++i)
    {
        hub::ProductEntry entry;
        entry.product.id = "product-" + juce::String (i);
        entry.product.name = "Ombrix Product " + juce::String (i);
        entry.product.type = i % 5 == 0 ? "pack" : "plugin";
        entry.product.description = "A product for the benchmark. It has two sentences.";
        entry.product.latestVersion = "1.2." + juce::String (i % 10);
        entry.product.purchaseURL = "https://store.ombrix.test/products/" + entry.product.id;
        entry.product.imageURL = "https://cdn.ombrix.test/" + entry.product.id + ".png";
        entry.product.formats = {"aax", "vst3"};
        entry.owned = i % 3 != 0;
        entry.installed = i % 4 == 0;
        entry.installedVersion = entry.installed ? "1.0.0" : "";
        entries.push_back (entry);
    }

    return entries;
}

hub::StageInputs inputsOf (const std::vector<hub::ProductEntry>& entries, double& progress)
{
    hub::StageInputs inputs;
    inputs.entries = &entries;
    inputs.status = [&progress] (const hub::ProductEntry& entry)
    {
        if (entry.product.id == "product-7")
            return hub::CardStatus{hub::CardKind::downloading, progress};

        return hub::CardStatus{entry.installed ? hub::CardKind::update : hub::CardKind::idle, -1.0};
    };
    return inputs;
}

/** One copy of the entries, the reference: measured in every iteration, beside the work it is compared
    with, so that both see the same state of the machine. */
double referenceSeconds (const std::vector<hub::ProductEntry>& entries)
{
    const auto start = std::chrono::steady_clock::now();
    auto copy = entries;
    benchmark::DoNotOptimize (copy);
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void StagePage500 (benchmark::State& state)
{
    const auto entries = catalog500();
    double progress = 0.3;
    const auto inputs = inputsOf (entries, progress);
    const auto store = state.range (0) != 0;
    double total = 0.0, reference = 0.0;

    for (auto _ : state)
    {
        reference += referenceSeconds (entries);
        const auto start = std::chrono::steady_clock::now();
        const auto rail = hub::buildRail (inputs, store);
        const auto selected = hub::resolveSelection (rail, "product-42");
        const auto face = hub::buildFace (inputs, selected);
        benchmark::DoNotOptimize (face);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const auto perBuild = total / (double) state.iterations();
    state.counters["ms"] = perBuild * 1000.0;
    state.counters["ratio"] = total / reference;
    state.SetLabel (store ? "store" : "library");
}
BENCHMARK (StagePage500)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void StageRefreshInPlace500 (benchmark::State& state)
{
    const auto entries = catalog500();
    double progress = 0.3;
    const auto inputs = inputsOf (entries, progress);
    const auto shown = hub::railSignature (hub::buildRail (inputs, false));
    double total = 0.0, reference = 0.0;

    for (auto _ : state)
    {
        reference += referenceSeconds (entries);
        progress += 0.001;
        const auto start = std::chrono::steady_clock::now();
        const auto rail = hub::buildRail (inputs, false);
        const auto same = hub::railSignature (rail) == shown;
        benchmark::DoNotOptimize (same);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

        if (! same)
            state.SkipWithError ("a download moving on changed the rail's signature");
    }

    const auto perRefresh = total / (double) state.iterations();
    state.counters["ms"] = perRefresh * 1000.0;
    state.counters["ratio"] = total / reference;
}
BENCHMARK (StageRefreshInPlace500)->Unit (benchmark::kMillisecond);
} // namespace
