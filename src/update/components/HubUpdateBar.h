#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The strip that offers a newer hub. Until the self-update work lands it checks nothing and stays hidden;
    it keeps its place among the shell's children so that their order and layout hold. Message thread. */
class HubUpdateBar final : public juce::Component
{
public:
    HubUpdateBar() { setVisible (false); }

    /** Starts the launch check for the given application version. */
    void startLaunchCheck (const juce::String& version) { checkedVersion = version; }

    /** The width the bar asks for. */
    int getWantedWidth() const { return 420; }

    /** Called when the bar's size or visibility changed. */
    std::function<void()> onChanged;

    /** Called when the update overlay may have to appear or go. */
    std::function<void()> onOverlayMayChange;

private:
    juce::String checkedVersion;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubUpdateBar)
};
