/*
 * Sets the hub accent at construction and fills text editors as a flat rectangle in their
 * background colour.
 */
#include "ui/HubLookAndFeel.h"

HubLookAndFeel::HubLookAndFeel()
{
    setAccent (juce::Colour (accentArgb));
}

void HubLookAndFeel::fillEditor (juce::Graphics& g, juce::Rectangle<float> area, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRect (area);
}
