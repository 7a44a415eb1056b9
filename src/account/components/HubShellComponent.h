#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace hub
{
class SignInController;
}

/** The window's whole content: switches between the sign-in screen and the signed-in main view.
    Message thread only.
*/
class HubShellComponent final : public juce::Component
{
public:
    HubShellComponent();
    ~HubShellComponent() override;

    /** Hands a launch argument or a forwarded link to the sign-in logic. Returns true when the window should
        come to the front (the text was a sign-in link, used or dropped), false when it was not one. */
    bool handleDeepLink (const juce::String& text);

    void paint (juce::Graphics& g) override;

private:
    std::unique_ptr<hub::SignInController> signIn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubShellComponent)
};
