#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The launch intro drawn over the whole window. Its animation is not part of this build: start() finishes
    at once, leaving the screen fully drawn. Message thread. */
class HubIntroOverlay final : public juce::Component
{
public:
    HubIntroOverlay()
    {
        setVisible (false);
        setInterceptsMouseClicks (false, false);
    }

    /** Where the intro's mark lands, in the shell's coordinates. */
    using MarkTarget = std::function<juce::Rectangle<int>()>;

    /** Receives the intro's progress, 0..1, every frame. */
    using FrameCallback = std::function<void (float progress)>;

    /** Starts the intro over the sign-in screen (signInShown) or the main view. */
    void start (bool signInShown, MarkTarget markTarget = {}, FrameCallback onFrame = {})
    {
        juce::ignoreUnused (signInShown, markTarget);

        if (onFrame != nullptr)
            onFrame (1.0f);
    }

    /** True while the intro draws. */
    bool isActive() const noexcept { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubIntroOverlay)
};
