#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>

/** Real signals for the tests of synced sound: tones and beat clicks written as WAV files, read back, and
    measured (the frequency of a tone by a spectral estimate, the times of the beats). */
namespace hub::samples::signals
{
constexpr double signalRate = 44100.0;

/** A stereo buffer of the given length filled by wave (seconds → sample value). */
inline juce::AudioBuffer<float> makeSignal (double seconds, const std::function<float (double)>& wave)
{
    const auto length = (int) std::lround (seconds * signalRate);
    juce::AudioBuffer<float> buffer (2, length);

    for (int i = 0; i < length; ++i)
    {
        const auto value = wave (i / signalRate);
        buffer.setSample (0, i, value);
        buffer.setSample (1, i, value);
    }

    return buffer;
}

inline juce::AudioBuffer<float> sine (double seconds, double hz)
{
    return makeSignal (seconds, [hz] (double t)
                       { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * t); });
}

/** Short 1 kHz bursts (30 ms) on every beat of the tempo, silence between. */
inline juce::AudioBuffer<float> beatClicks (double seconds, double bpm)
{
    const auto beat = 60.0 / bpm;
    return makeSignal (seconds,
                       [beat] (double t)
                       {
                           const auto intoBeat = std::fmod (t, beat);
                           return intoBeat < 0.03
                                      ? 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi *
                                                                 1000.0 * t)
                                      : 0.0f;
                       });
}

inline juce::File writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, int bits = 16)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        new juce::FileOutputStream (file), signalRate, (unsigned int) buffer.getNumChannels(), bits, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

/** The file's sound, and its rate in `rate`; an empty buffer when it cannot be read. */
inline juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    rate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** The strongest frequency between lowHz and highHz in a stretch of channel 0: a Hann-windowed Fourier
    sum scanned in 1 Hz steps, then refined to 0.01 Hz around the peak. */
inline double dominantFrequency (const juce::AudioBuffer<float>& buffer, double rate, int from, int count,
                                 double lowHz = 100.0, double highHz = 2000.0)
{
    const auto* x = buffer.getReadPointer (0, from);
    std::vector<double> windowed ((size_t) count);

    for (int i = 0; i < count; ++i)
        windowed[(size_t) i] =
            x[i] * (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1)));

    const auto power = [&] (double hz)
    {
        const auto step = 2.0 * juce::MathConstants<double>::pi * hz / rate;
        double re = 0.0, im = 0.0;

        for (int i = 0; i < count; ++i)
        {
            re += windowed[(size_t) i] * std::cos (step * i);
            im -= windowed[(size_t) i] * std::sin (step * i);
        }

        return re * re + im * im;
    };

    const auto scan = [&] (double low, double high, double step)
    {
        auto best = low;
        auto bestPower = -1.0;

        for (auto hz = low; hz <= high; hz += step)
            if (const auto p = power (hz); p > bestPower)
            {
                bestPower = p;
                best = hz;
            }

        return best;
    };

    const auto coarse = scan (lowHz, highHz, 1.0);
    const auto fine = scan (coarse - 1.0, coarse + 1.0, 0.1);
    return scan (fine - 0.1, fine + 0.1, 0.01);
}

/** The times (seconds) where the sound rises above the threshold after at least `quiet` seconds below it. */
inline std::vector<double> onsets (const juce::AudioBuffer<float>& buffer, double rate,
                                   float threshold = 0.2f, double quiet = 0.1)
{
    std::vector<double> times;
    const auto quietSamples = (int) (quiet * rate);
    int below = quietSamples;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        if (std::abs (buffer.getSample (0, i)) >= threshold)
        {
            if (below >= quietSamples)
                times.push_back (i / rate);

            below = 0;
        }
        else
            ++below;
    }

    return times;
}
} // namespace hub::samples::signals
