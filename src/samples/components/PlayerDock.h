#pragma once

#include "samples/SamplesHub.h"
#include "samples/SamplesPageState.h"
#include "samples/components/SampleWaveform.h"
#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hub::samples
{
/** A round transport button of the dock, drawn as its glyph. */
class DockButton final : public juce::Button
{
public:
    enum class Glyph
    {
        restart,
        play,
        pause,
        stop
    };

    DockButton (const juce::String& name, Glyph glyphToUse)
        : juce::Button (name)
        , glyph (glyphToUse)
    {
    }

    void setGlyph (Glyph newGlyph);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Glyph glyph;
};

/** The bar at the bottom: the playing sample, its transport buttons, its waveform, its time and LOOP. */
class PlayerDock final : public juce::Component
{
public:
    PlayerDock (SamplesPageState& state, SamplesHub& hub);
    void refresh();
    void paint (juce::Graphics& g) override;
    void resized() override;

    SampleWaveform& getWaveform() { return waveform; }

private:
    SamplesPageState& state;
    SamplesHub& hub;
    DockButton restart{"RESTART", DockButton::Glyph::restart}, playPause{"PLAY", DockButton::Glyph::play},
        stopButton{"STOP", DockButton::Glyph::stop};
    ChipButton loop{"LOOP"};
    SampleWaveform waveform;
};
} // namespace hub::samples
