#pragma once

#include "samples/Player.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace bench
{
using Clock = std::chrono::steady_clock;

/** The stand-in device's format: 44.1 kHz, pulled in 512-frame blocks. */
constexpr double outputRate = 44100.0;
constexpr int outputBlockFrames = 512;

/** A device stand-in: pulls one block per period on its own thread and notes when sound first came. */
class PacedOutput final : public hub::samples::PlayerOutput
{
public:
    ~PacedOutput() override
    {
        finished = true;
        pacer.join();
    }

    juce::String open (juce::AudioSource& sourceToPull) override
    {
        sourceToPull.prepareToPlay (outputBlockFrames, outputRate);
        std::lock_guard<std::mutex> guard (lock);
        source = &sourceToPull;
        return {};
    }

    void close() override
    {
        std::lock_guard<std::mutex> guard (lock);

        if (source != nullptr)
            source->releaseResources();

        source = nullptr;
    }

    /** From now on, wait for the first block with sound. */
    void arm()
    {
        firstSound = Clock::time_point{};
        armed = true;
    }

    /** Waits for the armed block; the time it was pulled. */
    Clock::time_point awaitSound()
    {
        while (armed)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        return firstSound;
    }

private:
    void run()
    {
        const auto period = std::chrono::duration_cast<Clock::duration> (
            std::chrono::duration<double> (outputBlockFrames / outputRate));
        auto next = Clock::now();
        juce::AudioBuffer<float> buffer (2, outputBlockFrames);

        while (! finished)
        {
            next += period;
            std::this_thread::sleep_until (next);
            std::lock_guard<std::mutex> guard (lock);

            if (source == nullptr)
                continue;

            buffer.clear();
            source->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, outputBlockFrames));

            if (armed && buffer.getMagnitude (0, outputBlockFrames) > 0.001f)
            {
                firstSound = Clock::now();
                armed = false;
            }
        }
    }

    std::mutex lock;
    juce::AudioSource* source = nullptr;
    std::atomic<bool> finished{false}, armed{false};
    Clock::time_point firstSound;
    std::thread pacer{[this] { run(); }};
};
} // namespace bench
