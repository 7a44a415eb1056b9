#include "ui/HubLookAndFeel.h"

HubLookAndFeel::HubLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (backgroundArgb));
}
