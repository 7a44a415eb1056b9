// Synced previews and synced copies, each against a reference measured in the same run:
// - a warm click on a loop to its first block with SYNC on (stretched to another tempo and shifted),
//   against the same click with SYNC off; "ratio" should stay at or under 1.5;
// - the real-time stretch of a stereo 44.1 kHz loop: processor time per second of sound, as a share of one
//   core ("core_share", at or under 0.10), beside the same pull with SYNC off;
// - the offline render of an 8 s loop with the finest engine: its time as a share of the loop's length
//   ("of_duration", at or under 0.25).

#include "BenchLogging.h"
#include "PacedOutput.h"
#include "samples/Player.h"
#include "samples/SyncRender.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
using namespace hub::samples;
using bench::Clock;
using bench::PacedOutput;

constexpr double rate = bench::outputRate;

/** A stereo drum-like loop: a chord with a click on every beat at 90 BPM. */
juce::AudioBuffer<float> loopSound (double seconds)
{
    const auto samples = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, samples);
    const auto beat = 60.0 / 90.0;

    for (int i = 0; i < samples; ++i)
    {
        const auto t = i / rate;
        const auto intoBeat = std::fmod (t, beat);
        const auto click =
            intoBeat < 0.02 ? 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1800.0 * t) : 0.0;
        const auto chord = 0.15 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t) +
                                   std::sin (2.0 * juce::MathConstants<double>::pi * 261.6 * t) +
                                   std::sin (2.0 * juce::MathConstants<double>::pi * 329.6 * t));
        buffer.setSample (0, i, (float) (chord + click));
        buffer.setSample (1, i, (float) (chord * 0.9 + click));
    }

    return buffer;
}

juce::File writeLoop (const juce::File& folder, const juce::String& name, double seconds)
{
    const auto sound = loopSound (seconds);
    const auto file = folder.getChildFile (name + ".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (sound, 0, sound.getNumSamples());
    return file;
}

Row loopRow (const juce::String& id)
{
    Row row;
    row.id = id;
    row.title = id;
    row.form = Form::loop;
    row.bpm = 90;
    row.bpmKnown = true;
    row.key = "Am";
    return row;
}

const sync::Song syncedSong{true, 120.0, 12 /* C minor */, false};
const sync::Song plainSong{false, 120.0, 12, false};

void syncedWarmClickToFirstBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    QuietLogger quiet;
    ScopedBenchLogger logging (&quiet);
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();

    const juce::File files[] = {writeLoop (folder, "a", 3.0), writeLoop (folder, "b", 3.0)};
    const Row rows[] = {loopRow ("a"), loopRow ("b")};

    auto output = std::make_unique<PacedOutput>();
    auto* device = output.get();
    Player player (PlayerFetch{[&] (const Row& row, ListenCompletion done)
                               { done (files[row.id == "a" ? 0 : 1], {}); },
                               {}},
                   std::move (output));
    player.setSong (syncedSong);
    player.play (rows[1]);

    // Synced and plain clicks take turns, so both see the same machine at the same moment.
    double synced = 0.0, plain = 0.0;
    int turn = 0;

    for (auto _ : state)
    {
        double pair[2];

        for (const auto withSync : {true, false})
        {
            player.setSong (withSync ? syncedSong : plainSong);
            device->arm();
            const auto clicked = Clock::now();
            player.play (rows[turn++ % 2]);
            pair[withSync ? 0 : 1] = std::chrono::duration<double> (device->awaitSound() - clicked).count();
        }

        synced += pair[0];
        plain += pair[1];
        state.SetIterationTime (pair[0]);
    }

    player.close();
    const auto n = (double) state.iterations();
    state.counters["synced_ms"] = synced / n * 1000.0;
    state.counters["plain_ms"] = plain / n * 1000.0;
    state.counters["ratio"] = synced / plain;
    folder.deleteRecursively();
}

/** Processor time of the calling process, in seconds. */
double processorSeconds()
{
    return (double) std::clock() / CLOCKS_PER_SEC;
}

void realTimeStretchShareOfOneCore (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    folder.createDirectory();
    const auto file = writeLoop (folder, "loop", 8.0);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioFormatReaderSource source (formats.createReaderFor (file), true);
    source.setLooping (true);
    juce::AudioTransportSource transport;
    transport.setSource (&source, 0, nullptr, rate, 2);
    SyncStage stage (transport);
    stage.prepareToPlay (bench::outputBlockFrames, rate);
    transport.start();

    constexpr double secondsPerPass = 10.0;
    const auto blocks = (int) (secondsPerPass * rate / bench::outputBlockFrames);
    juce::AudioBuffer<float> buffer (2, bench::outputBlockFrames);

    const auto pull = [&] (double timeRatio, double pitchScale)
    {
        stage.setAdjustment (timeRatio, pitchScale);
        stage.restart();
        const auto start = processorSeconds();

        for (int b = 0; b < blocks; ++b)
            stage.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, bench::outputBlockFrames));

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        return processorSeconds() - start;
    };

    double stretched = 0.0, plain = 0.0;

    for (auto _ : state)
    {
        const auto used = pull (0.75, std::pow (2.0, 3.0 / 12.0));
        plain += pull (1.0, 1.0);
        stretched += used;
        state.SetIterationTime (used);
    }

    transport.stop();
    transport.setSource (nullptr);
    const auto n = (double) state.iterations();
    state.counters["core_share"] = stretched / n / secondsPerPass;
    state.counters["plain_core_share"] = plain / n / secondsPerPass;
    folder.deleteRecursively();
}

void offlineRenderOfAnEightSecondLoop (benchmark::State& state)
{
    const auto sound = loopSound (8.0);
    double total = 0.0, processor = 0.0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        const auto startProcessor = processorSeconds();
        const auto rendered = sync::renderBuffer (sound, rate, 0.75, std::pow (2.0, 3.0 / 12.0));
        const auto took = std::chrono::duration<double> (Clock::now() - start).count();
        processor += processorSeconds() - startProcessor;
        benchmark::DoNotOptimize (rendered.getReadPointer (0));
        total += took;
        state.SetIterationTime (took);
    }

    // On a shared machine the wall time also holds other programs' turns; the processor time does not.
    state.counters["of_duration"] = total / (double) state.iterations() / 8.0;
    state.counters["processor_of_duration"] = processor / (double) state.iterations() / 8.0;
}
} // namespace

BENCHMARK (syncedWarmClickToFirstBlock)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (30);
BENCHMARK (realTimeStretchShareOfOneCore)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (offlineRenderOfAnEightSecondLoop)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
