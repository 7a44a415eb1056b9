#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "CONTINUE WITH GOOGLE" door: a raised box with an outline, a small "G" mark at its left and its text
    in the 12-pixel face. Message thread. */
class GoogleDoorButton final : public juce::Button
{
public:
    explicit GoogleDoorButton (const juce::String& label);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GoogleDoorButton)
};
