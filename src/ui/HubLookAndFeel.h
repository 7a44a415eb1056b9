#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The hub's look and feel, made the default for every component at start-up. */
class HubLookAndFeel final : public juce::LookAndFeel_V4
{
public:
    /** The window background every screen is drawn on. */
    static constexpr juce::uint32 backgroundArgb = 0xff17181b;

    HubLookAndFeel();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubLookAndFeel)
};
