/*
 * Renders a whole sample offline through a Rubber Band stretcher and writes the result as a WAV.
 * renderFile checks size limits, decodes the source into memory and passes it to renderBuffer. It
 * then writes the result through a temporary file that replaces the target only after every step
 * has succeeded. renderBuffer makes two passes over the same fixed-size chunks, studying and then
 * processing. After each chunk, collect drains the ready output into a buffer preallocated to the
 * exact target length.
 */
#include "samples/SyncRender.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace hub::samples::sync
{
namespace
{
constexpr int chunkSamples = 4096;
constexpr int outputBits = 24;
constexpr int maxChannels = 8;

// A loop longer than this is no loop: rendering it would hold too much in memory.
constexpr double longestSourceSeconds = 600.0;

using Stretcher = RubberBand::RubberBandStretcher;

/** Pointers to the channels of a buffer from a sample on, as the stretcher takes them. */
std::vector<const float*> readPointers (const juce::AudioBuffer<float>& buffer, int from)
{
    std::vector<const float*> pointers;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        pointers.push_back (buffer.getReadPointer (c, from));

    return pointers;
}

/** Moves what the stretcher has ready into output from `written` on, never past its end. */
void collect (Stretcher& stretcher, juce::AudioBuffer<float>& output, int& written)
{
    // Loops while available() reports samples ready; zero, or a negative end-of-stream value, ends
    // the loop.
    for (auto ready = stretcher.available(); ready > 0; ready = stretcher.available())
    {
        std::vector<float*> pointers;
        juce::AudioBuffer<float> spill;
        const auto room = output.getNumSamples() - written;
        const auto take = juce::jmin (ready, room);

        if (take <= 0)
        {
            // The stretcher may give a few samples more than the exact length; they are dropped.
            spill.setSize (output.getNumChannels(), ready);

            for (int c = 0; c < output.getNumChannels(); ++c)
                pointers.push_back (spill.getWritePointer (c));

            stretcher.retrieve (pointers.data(), (size_t) ready);
            continue;
        }

        for (int c = 0; c < output.getNumChannels(); ++c)
            pointers.push_back (output.getWritePointer (c, written));

        // written advances by the count retrieve reports, not by take.
        written += (int) stretcher.retrieve (pointers.data(), (size_t) take);
    }
}
} // namespace

juce::AudioBuffer<float> renderBuffer (const juce::AudioBuffer<float>& input, double sampleRate,
                                       double timeRatio, double pitchScale)
{
    const auto channels = input.getNumChannels();
    const auto length = input.getNumSamples();

    // The negated comparisons also reject a NaN ratio or scale, since NaN fails every comparison.
    if (channels == 0 || length == 0 || ! (timeRatio > 0.0) || ! (pitchScale > 0.0) || sampleRate <= 0.0)
        return {};

    // Example: 44100 input samples at timeRatio 0.75 give 33075 output samples. The buffer is
    // cleared so any part the stretcher never fills stays silent.
    const auto outputLength = (int) std::lround (length * timeRatio);
    juce::AudioBuffer<float> output (channels, outputLength);
    output.clear();

    Stretcher stretcher ((size_t) sampleRate, (size_t) channels,
                         Stretcher::OptionProcessOffline | Stretcher::OptionEngineFiner |
                             Stretcher::OptionChannelsTogether,
                         timeRatio, pitchScale);
    // Offline mode must study the whole input before processing. The expected duration and the
    // 4096 cap match the chunks fed below.
    stretcher.setExpectedInputDuration ((size_t) length);
    stretcher.setMaxProcessSize ((size_t) chunkSamples);

    for (int from = 0; from < length; from += chunkSamples)
    {
        const auto count = juce::jmin (chunkSamples, length - from);
        // The last chunk may be shorter (10000 samples feed as 4096, 4096 and 1808), and it
        // carries the final flag in both passes.
        stretcher.study (readPointers (input, from).data(), (size_t) count, from + count >= length);
    }

    int written = 0;

    for (int from = 0; from < length; from += chunkSamples)
    {
        const auto count = juce::jmin (chunkSamples, length - from);
        stretcher.process (readPointers (input, from).data(), (size_t) count, from + count >= length);
        collect (stretcher, output, written);
    }

    // After the final block the stretcher keeps handing out its tail until it reports the end (-1).
    while (stretcher.available() >= 0 && written < outputLength)
    {
        collect (stretcher, output, written);

        // When nothing is ready yet, yield the thread instead of spinning before asking again.
        if (stretcher.available() == 0)
            juce::Thread::sleep (0);
    }

    return output;
}

juce::String renderFile (const juce::File& source, const Adjustment& adjustment, const juce::File& target)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (source));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels == 0)
        return "The sample's format could not be read.";

    // The 600-second cap bounds the decoded buffer: at 48 kHz that is 28.8 million float frames
    // per channel, for up to 8 channels.
    if (reader->numChannels > (unsigned int) maxChannels ||
        (double) reader->lengthInSamples / reader->sampleRate > longestSourceSeconds ||
        reader->lengthInSamples <= 0)
        return "The sample is too long or has too many channels to sync.";

    juce::AudioBuffer<float> input ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&input, 0, input.getNumSamples(), 0, true, true))
        return "The sample could not be read.";

    const auto output =
        renderBuffer (input, reader->sampleRate, adjustment.timeRatio, adjustment.pitchScale());

    if (output.getNumSamples() == 0)
        return "The sample could not be synced.";

    // The hidden temporary sits beside target so the final overwrite replaces it in one step. On
    // any early return it is deleted with this object, and target is left untouched.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // This inner scope destroys the writer, which closes its stream, before the temporary is
        // moved over target.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();

        if (stream == nullptr)
            return "The synced copy could not be written.";

        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), reader->sampleRate, (unsigned int) output.getNumChannels(), outputBits, {}, 0));

        if (writer == nullptr)
            return "The synced copy could not be written.";

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (output, 0, output.getNumSamples()) || ! writer->flush())
            return "The synced copy could not be written.";
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return "The synced copy could not be written.";

    return {};
}
} // namespace hub::samples::sync
