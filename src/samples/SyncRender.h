#pragma once

#include "samples/SyncRules.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

/** The offline render of a synced copy: the whole sample stretched and shifted at once with the finest
    engine, so a copy dropped into a song is as clean as the stretcher can make it. Blocking; any thread.
*/
namespace hub::samples::sync
{
/** The sound stretched by timeRatio (output length ÷ input length) and shifted by pitchScale (frequency
    ratio), with as many channels as the input; its length is the input's times timeRatio, rounded. An
    empty input, or a ratio that is not positive, gives an empty buffer. */
juce::AudioBuffer<float> renderBuffer (const juce::AudioBuffer<float>& input, double sampleRate,
                                       double timeRatio, double pitchScale);

/** Reads the source file (any format the hub plays), renders it with the adjustment and writes a 24-bit
    WAV at the source's rate to target, through a temporary file beside it that replaces the target only
    when complete. Returns an empty text on success, else why (the target is then left as it was). */
juce::String renderFile (const juce::File& source, const Adjustment& adjustment, const juce::File& target);
} // namespace hub::samples::sync
