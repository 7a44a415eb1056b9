#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bar along the top of the window: the hub's wordmark, and the navigation words while signed in.
    Message thread. */
class HubChromeBar final : public juce::Component
{
public:
    static constexpr int height = 48;
    static constexpr const char* wordmark = "OMBRIX HUB";

    HubChromeBar();

    /** Shows or hides the navigation words (hidden on the sign-in screen). */
    void setNavigationVisible (bool shouldShow);
    bool isNavigationVisible() const noexcept { return navigationVisible; }

    void paint (juce::Graphics&) override;

private:
    bool navigationVisible = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubChromeBar)
};
