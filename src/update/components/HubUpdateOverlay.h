#pragma once

#include "update/components/HubUpdateBar.h"

/** The full-window notice of a required update. Until the self-update work lands it never has anything to
    show and stays hidden. Message thread. */
class HubUpdateOverlay final : public juce::Component
{
public:
    explicit HubUpdateOverlay (HubUpdateBar& barToWatch)
        : bar (barToWatch)
    {
        setVisible (false);
    }

    /** Decides again whether to show; true when it is now visible. */
    bool reevaluate() { return isVisible(); }

    /** Called when the overlay closed or changed. */
    std::function<void()> onChanged;

private:
    HubUpdateBar& bar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubUpdateOverlay)
};
