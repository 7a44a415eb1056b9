// A click on a warm row to the first audio block handed to the device, with the sample already in the
// previews cache (so the fetch answers at once) and the device already open. The device is stood in for
// by a thread that pulls 512-frame blocks every 11.6 ms, as a 44.1 kHz output would; the time runs from
// the call of play to the first block holding sound. The reference, measured in the same run, is the
// plain decode of the file's first 0.25 s with a format reader: the work no player can avoid.

#include "BenchLogging.h"
#include "PacedOutput.h"
#include "samples/Player.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace
{
using namespace hub::samples;
using bench::Clock;
using bench::PacedOutput;

constexpr double rate = bench::outputRate;

/** Writes three seconds of a stereo chord in the format ("wav" or "ogg"). */
juce::File writeSample (const juce::File& folder, const juce::String& name, const juce::String& format)
{
    const auto samples = (int) (3.0 * rate);
    juce::AudioBuffer<float> buffer (2, samples);

    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (
                c, i,
                0.2f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate) +
                                std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * i / rate) +
                                std::sin (2.0 * juce::MathConstants<double>::pi * 329.6 * i / rate)));

    const auto file = folder.getChildFile (name + "." + format);
    std::unique_ptr<juce::AudioFormat> audioFormat;

    if (format == "ogg")
        audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();

    std::unique_ptr<juce::AudioFormatWriter> writer (audioFormat->createWriterFor (
        new juce::FileOutputStream (file), rate, 2, format == "ogg" ? 0 : 16, {}, format == "ogg" ? 5 : 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, samples);
    return file;
}

const char* formatOf (const benchmark::State& state)
{
    return state.range (0) == 0 ? "wav" : "ogg";
}

void warmRowToFirstBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    ScopedBenchLogger logging (&quiet);
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();

    // Two warm rows, played in turn, so that every click loads a file.
    const juce::File files[] = {writeSample (folder, "a", formatOf (state)),
                                writeSample (folder, "b", formatOf (state))};
    Row rows[2];
    rows[0].id = "a";
    rows[1].id = "b";

    auto output = std::make_unique<PacedOutput>();
    auto* device = output.get();
    Player player (PlayerFetch{[&] (const Row& row, ListenCompletion done)
                               { done (files[row.id == "a" ? 0 : 1], {}); },
                               {}},
                   std::move (output));

    // The first play opens the device; the benchmark is about the clicks after it.
    player.play (rows[1]);
    int turn = 0;

    for (auto _ : state)
    {
        device->arm();
        const auto clicked = Clock::now();
        player.play (rows[turn++ % 2]);
        const auto sound = device->awaitSound();
        state.SetIterationTime (std::chrono::duration<double> (sound - clicked).count());
    }

    player.close();
    folder.deleteRecursively();
}

/** The reference: opening the file and decoding its first 0.25 s on the calling thread. */
void plainDecodeOfTheFirstQuarterSecond (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();
    const auto file = writeSample (folder, "a", formatOf (state));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> buffer (2, (int) (rate / 4));

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    folder.deleteRecursively();
}
} // namespace

BENCHMARK (warmRowToFirstBlock)
    ->ArgName ("ogg")
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (40)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);
BENCHMARK (plainDecodeOfTheFirstQuarterSecond)
    ->ArgName ("ogg")
    ->Arg (0)
    ->Arg (1)
    ->Unit (benchmark::kMillisecond)
    ->Repetitions (3)
    ->ReportAggregatesOnly (true);
