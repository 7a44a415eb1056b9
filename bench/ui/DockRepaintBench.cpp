// The download dock's tick while a download runs, beside a reference measured in the same run:
// - DockTick: the state worked out from a moving snapshot, then the dock's area of a 1440 x 900 signed-in
//   view painted as a repaint of the dock paints it (the backdrop and the page behind the translucent dock,
//   then the dock): what one tick of its 10 Hz timer costs the message thread. Budget: 1 ms.
// - DockReference: filling the same area once, the floor of any repaint. The "ratio" counter gives the
//   tick against it.
//
// Run under an X server (xvfb-run): the fonts and components need JUCE's GUI side.

#include "app/HubMainView.h"
#include "catalog/HubModel.h"
#include "catalog/components/HubDock.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>

namespace
{
constexpr int width = 1440;

hub::DownloadBarState snapshotAt (juce::int64 done)
{
    hub::DownloadBarState s;
    s.busy = true;
    s.name = "DROSK";
    s.kindLabel = "PLUGIN INSTALLER";
    s.bytesDone = done;
    s.totalBytes = 240 * 1024 * 1024;
    s.speed = 3.4 * 1024 * 1024;
    s.secondsLeft = (s.totalBytes - done) / (juce::int64) s.speed;
    s.queueLength = 2;
    return s;
}

double referenceSeconds (juce::Image& image, juce::Rectangle<int> area)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < 50; ++i)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        g.fillAll (juce::Colour (0xff17181b));
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / 50.0;
}

void DockTick (benchmark::State& state)
{
    SignedInSession session;
    HubMainView view (session);
    view.setBounds (0, 0, width, 900);
    auto& dock = view.getDock();
    dock.applySnapshot (snapshotAt (0));
    const auto area = dock.getBounds();
    juce::Image image (juce::Image::ARGB, width, 900, true);
    juce::int64 done = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        done = (done + 340 * 1024) % (240 * 1024 * 1024);
        dock.applySnapshot (snapshotAt (done));
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        view.paintEntireComponent (g, false);
    }

    const auto tick = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                      (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    const auto reference = referenceSeconds (image, area);
    state.counters["tick_us"] = tick * 1e6;
    state.counters["reference_us"] = reference * 1e6;
    state.counters["ratio"] = tick / reference;
    state.counters["within_1ms"] = tick <= 0.001 ? 1 : 0;
}

void DockReference (benchmark::State& state)
{
    juce::Image image (juce::Image::ARGB, width, HubDock::height, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff17181b));
    }
}

BENCHMARK (DockTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (DockReference)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    // The view keeps its preferences in the configuration folder: a scratch one, not the user's.
    const juce::TemporaryFile scratch;
    scratch.getFile().createDirectory();
    setenv ("XDG_CONFIG_HOME", scratch.getFile().getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
