#include "samples/SyncStage.h"

#include <rubberband/RubberBandStretcher.h>

namespace hub::samples
{
namespace
{
using Stretcher = RubberBand::RubberBandStretcher;

constexpr int stretcherChannels = 2;
constexpr int largestFeed = 8192;

// A stretcher that gives nothing for this many feeds in one block is stuck; the rest of the block is silent.
constexpr int mostFeedsPerBlock = 64;
} // namespace

SyncStage::SyncStage (juce::AudioTransportSource& transportToUse)
    : transport (transportToUse)
{
}

SyncStage::~SyncStage() = default;

void SyncStage::setAdjustment (double timeRatio, double pitchScale)
{
    wantedRatio = timeRatio > 0.0 ? timeRatio : 1.0;
    wantedPitch = pitchScale > 0.0 ? pitchScale : 1.0;
}

void SyncStage::restart()
{
    restartWanted = true;
}

void SyncStage::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    transport.prepareToPlay (samplesPerBlockExpected, sampleRate);

    if (stretcher == nullptr || sampleRate != rate)
    {
        rate = sampleRate;
        // The finer engine in real-time mode, so the preview sounds as the synced copy will; its short window
        // keeps the delay after a click small. (The faster engine measured no cheaper here.)
        stretcher = std::make_unique<Stretcher> (
            (size_t) sampleRate, (size_t) stretcherChannels,
            Stretcher::OptionProcessRealTime | Stretcher::OptionEngineFiner | Stretcher::OptionWindowShort |
                Stretcher::OptionChannelsTogether);
        stretcher->setMaxProcessSize ((size_t) largestFeed);
    }

    feed.setSize (stretcherChannels, largestFeed);
    spill.setSize (stretcherChannels, juce::jmax (largestFeed, samplesPerBlockExpected * 4));
    stretching = false;
}

void SyncStage::releaseResources()
{
    transport.releaseResources();
    stretching = false;
    stretchingNow = false;
}

void SyncStage::startStretcher (double ratio, double pitch)
{
    stretcher->reset();
    stretcher->setTimeRatio (ratio);
    stretcher->setPitchScale (pitch);
    ratioInUse = ratio;
    pitchInUse = pitch;

    // Silence ahead of the sound, and as much output dropped, so the first block starts with the sample's
    // own start instead of the stretcher's fade-in.
    auto pad = (int) stretcher->getPreferredStartPad();
    feed.clear();

    while (pad > 0)
    {
        const auto count = juce::jmin (pad, largestFeed);
        stretcher->process (feed.getArrayOfReadPointers(), (size_t) count, false);
        pad -= count;
    }

    outputToDrop = (int) stretcher->getStartDelay();
    stretching = true;
}

void SyncStage::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    const auto ratio = wantedRatio.load();
    const auto pitch = wantedPitch.load();
    const auto fresh = restartWanted.exchange (false);
    const auto passThrough = (ratio == 1.0 && pitch == 1.0) || ! transport.isPlaying() ||
                             stretcher == nullptr || info.buffer->getNumChannels() > stretcherChannels;

    if (passThrough)
    {
        stretching = false;
        stretchingNow = false;
        transport.getNextAudioBlock (info);
        return;
    }

    if (! stretching || fresh)
        startStretcher (ratio, pitch);
    else if (ratio != ratioInUse || pitch != pitchInUse)
    {
        // Real-time mode takes new ratios between two process calls and glides to them.
        stretcher->setTimeRatio (ratio);
        stretcher->setPitchScale (pitch);
        ratioInUse = ratio;
        pitchInUse = pitch;
    }

    stretchingNow = true;
    pullThroughStretcher (info);
}

void SyncStage::pullThroughStretcher (const juce::AudioSourceChannelInfo& info)
{
    const auto channels = info.buffer->getNumChannels();
    int produced = 0;
    int feeds = 0;

    while (produced < info.numSamples)
    {
        const auto ready = stretcher->available();

        if (ready > 0)
        {
            if (outputToDrop > 0)
            {
                const auto count = juce::jmin (ready, outputToDrop, spill.getNumSamples());
                stretcher->retrieve (spill.getArrayOfWritePointers(), (size_t) count);
                outputToDrop -= count;
                continue;
            }

            const auto count = juce::jmin (ready, info.numSamples - produced);
            float* targets[stretcherChannels];

            for (int c = 0; c < stretcherChannels; ++c)
                targets[c] = c < channels ? info.buffer->getWritePointer (c, info.startSample + produced)
                                          : spill.getWritePointer (c);

            produced += (int) stretcher->retrieve (targets, (size_t) count);
            continue;
        }

        if (++feeds > mostFeedsPerBlock)
            break;

        const auto wanted = juce::jlimit (1, largestFeed, (int) stretcher->getSamplesRequired());
        feed.clear (0, wanted);
        transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&feed, 0, wanted));

        // A mono device still gets a stereo stretch; the second channel is simply not used.
        if (channels == 1)
            feed.copyFrom (1, 0, feed, 0, 0, wanted);

        stretcher->process (feed.getArrayOfReadPointers(), (size_t) wanted, false);
    }

    if (produced < info.numSamples)
        info.buffer->clear (info.startSample + produced, info.numSamples - produced);
}
} // namespace hub::samples
