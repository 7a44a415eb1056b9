/*
 * Owns the sign-in controller it creates, forwards deep-link text to it, and paints a solid
 * background, as its opaque flag promises.
 */
#include "account/components/HubShellComponent.h"

#include "account/SignInController.h"
#include "ui/HubLookAndFeel.h"

HubShellComponent::HubShellComponent()
    : signIn (std::make_unique<hub::SignInController>())
{
    setOpaque (true);
}

HubShellComponent::~HubShellComponent() = default;

bool HubShellComponent::handleDeepLink (const juce::String& text)
{
    return signIn->handleDeepLink (text);
}

void HubShellComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (HubLookAndFeel::backgroundArgb));
}
