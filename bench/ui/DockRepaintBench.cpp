// The download dock's tick while a download runs, beside a reference measured in the same run:
// - DockTick: the state worked out from a moving snapshot and the whole dock painted at 1440 x 84 (what
//   one tick of its 10 Hz timer costs the message thread, at most). Budget: 1 ms.
// - DockReference: filling the same area once, the floor of any repaint. The "ratio" counter gives the
//   tick against it.
//
// Run under an X server (xvfb-run): the fonts and components need JUCE's GUI side.

#include "catalog/HubModel.h"
#include "ui/HubDock.h"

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

double referenceSeconds (juce::Image& image)
{
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < 50; ++i)
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xf017181b));
    }

    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / 50.0;
}

void DockTick (benchmark::State& state)
{
    hub::HubModel model;
    HubDock dock (model);
    dock.setBounds (0, 0, width, HubDock::height);
    juce::Image image (juce::Image::ARGB, width, HubDock::height, true);
    juce::int64 done = 0;
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        done = (done + 340 * 1024) % (240 * 1024 * 1024);
        dock.applySnapshot (snapshotAt (done));
        juce::Graphics g (image);
        dock.paintEntireComponent (g, false);
    }

    const auto tick = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() /
                      (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
    const auto reference = referenceSeconds (image);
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
        g.fillAll (juce::Colour (0xf017181b));
    }
}

BENCHMARK (DockTick)->Unit (benchmark::kMicrosecond);
BENCHMARK (DockReference)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
