#pragma once

#include "ui/OmbrixLookAndFeel.h"

/** The hub's look and feel, made the default for every component at start-up: the maker's style with the
    hub's own accent and flat text editors. Message thread. */
class HubLookAndFeel final : public OmbrixLookAndFeel
{
public:
    /** The window background every screen is drawn on. */
    static constexpr juce::uint32 backgroundArgb = OmbrixPalette::backgroundArgb;

    /** The hub's accent. */
    static constexpr juce::uint32 accentArgb = OmbrixPalette::hubAccentArgb;

    HubLookAndFeel();

protected:
    void fillEditor (juce::Graphics&, juce::Rectangle<float> area, juce::TextEditor&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubLookAndFeel)
};
