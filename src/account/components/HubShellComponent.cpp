#include "account/components/HubShellComponent.h"

#include "account/DeepLink.h"
#include "ui/HubLookAndFeel.h"

HubShellComponent::HubShellComponent()
{
    setOpaque (true);
}

bool HubShellComponent::handleDeepLink (const juce::String& text)
{
    if (!parseDeepLink (text).isAuth)
        return false;

    // No sign-in flow can be waiting for a link until the sign-in screen is in place.
    juce::Logger::writeToLog ("[Google] deep link dropped: no flow in the air");
    return true;
}

void HubShellComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (HubLookAndFeel::backgroundArgb));
}
