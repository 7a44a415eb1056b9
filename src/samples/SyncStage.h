#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace hub::samples
{
/** The preview player's last stage before the device: the transport's sound stretched and shifted in real
    time when SYNC asks for it, or passed through untouched when it does not.

    A new stretch or shift is taken by the next block the device pulls, without a restart: the stretcher
    glides to it. While the transport is stopped the sound passes through, so a stop is acknowledged at once.
    setAdjustment and restart may be called from any thread; the rest is the AudioSource contract (the
    device's thread pulls blocks).
*/
class SyncStage final : public juce::AudioSource
{
public:
    explicit SyncStage (juce::AudioTransportSource& transport);
    ~SyncStage() override;

    /** The stretch (output length ÷ input length) and the shift (frequency ratio) of the blocks to come;
        1 and 1 pass the sound through. */
    void setAdjustment (double timeRatio, double pitchScale);

    /** The next block starts the stretcher afresh (after a load or a seek), so no sound of before leaks in.
     */
    void restart();

    /** Whether the last block went through the stretcher. */
    bool isStretching() const { return stretchingNow.load(); }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    void startStretcher (double ratio, double pitch);
    void pullThroughStretcher (const juce::AudioSourceChannelInfo& info);

    juce::AudioTransportSource& transport;
    std::atomic<double> wantedRatio{1.0}, wantedPitch{1.0};
    std::atomic<bool> restartWanted{false}, stretchingNow{false};

    // Owned by the device's thread once prepared.
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    juce::AudioBuffer<float> feed, spill;
    double rate = 0.0;
    bool stretching = false;
    double ratioInUse = 1.0, pitchInUse = 1.0;
    int outputToDrop = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SyncStage)
};
} // namespace hub::samples
