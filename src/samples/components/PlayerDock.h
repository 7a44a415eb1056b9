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

/** The bar at the bottom: the playing sample, its transport buttons, its waveform, its time, what SYNC
    applies to it, the song (SYNC, BPM with TAP, KEY, PITCH 1-SHOTS) and LOOP. */
class PlayerDock final : public juce::Component
{
public:
    PlayerDock (SamplesPageState& state, SamplesHub& hub);
    void refresh();
    void paint (juce::Graphics& g) override;
    void resized() override;

    SampleWaveform& getWaveform() { return waveform; }
    ChipButton& getSyncChip() { return syncChip; }
    juce::TextEditor& getBpmField() { return bpmField; }
    ChipButton& getTapChip() { return tapChip; }
    ChipButton& getKeyChip() { return keyChip; }
    ChipButton& getOneShotsChip() { return oneShotsChip; }

    /** The song key menu's item ids: keyMenuBase + 1 + key (0..23), keyMenuBase for no key. */
    static constexpr int keyMenuBase = 300;

private:
    void commitBpm();
    void showKeyMenu();

    SamplesPageState& state;
    SamplesHub& hub;
    DockButton restart{"RESTART", DockButton::Glyph::restart}, playPause{"PLAY", DockButton::Glyph::play},
        stopButton{"STOP", DockButton::Glyph::stop};
    ChipButton loop{"LOOP"};
    ChipButton syncChip{"SYNC"}, tapChip{"TAP"}, keyChip{"NO KEY"}, oneShotsChip{"PITCH 1-SHOTS"};
    juce::TextEditor bpmField;
    SampleWaveform waveform;
};
} // namespace hub::samples
