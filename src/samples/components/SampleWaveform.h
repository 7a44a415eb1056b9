#pragma once

#include "ui/OmbrixColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hub::samples
{
/** The colours of a waveform: the part already played, the rest, and the play-position line. */
struct WaveformColours
{
    juce::Colour played = OmbrixPalette::hubAccent;
    juce::Colour unplayed = OmbrixPalette::hub().textMuted;
    juce::Colour position = OmbrixPalette::hub().text;
};

/** Draws peaks (magnitudes 0..1) as bars mirrored around the middle of the area, the bars before
    `progress` (0..1) in the played colour; a negative progress draws no played part and no position line.
    With no peaks, draws a thin middle line. Used by the table's cells and by the component below. */
void paintWaveform (juce::Graphics& g, juce::Rectangle<float> area, const std::vector<float>& peaks,
                    double progress, const WaveformColours& colours = {});

/** A sample's waveform with its play position; a click or drag reports the fraction under the mouse.
    Message thread. */
class SampleWaveform final : public juce::Component
{
public:
    SampleWaveform() = default;

    /** Replaces what is drawn; repaints only when something changed. A negative progress hides it. */
    void setWaveform (std::vector<float> newPeaks, double newProgress);

    void setColours (const WaveformColours& newColours);

    /** Called with the fraction (0..1) of the width clicked or dragged to. */
    std::function<void (double fraction)> onSeek;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    void seekTo (float x);

    std::vector<float> peaks;
    double progress = -1.0;
    WaveformColours colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleWaveform)
};
} // namespace hub::samples
