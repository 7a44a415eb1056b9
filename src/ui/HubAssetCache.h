#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures embedded in the program, decoded once per process on first use and released at shutdown.
    Message thread. */
class HubAssetCache final : private juce::DeletedAtShutdown
{
public:
    JUCE_DECLARE_SINGLETON_SINGLETHREADED (HubAssetCache, false)

    ~HubAssetCache() override;

    /** The sign-in backdrop texture (128 x 64); invalid when it does not decode. */
    const juce::Image& signInBackdrop();

private:
    HubAssetCache() = default;

    juce::Image backdrop;
    bool backdropDecoded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubAssetCache)
};

/** The hub's mark: a ring around a dot, drawn to fill a square. */
void drawHubMark (juce::Graphics& g, juce::Rectangle<float> square, juce::Colour colour);
