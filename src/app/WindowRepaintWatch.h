#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Keeps a top-level window drawn when its display's vertical blank never comes.

    Some window systems hold every repaint of a window until the display's next vertical blank, and under
    some of them (a virtual X screen seen through a Windows layer, for one) that blank never arrives: the
    window then shows what it showed last until something else exposes it. While vertical blanks arrive
    this watch does nothing; once none has come for a while, a timer hands the held repaints to the window
    at the display's rate, until vertical blanks come again. Message thread only. */
class WindowRepaintWatch final : private juce::Timer
{
public:
    /** How long without a vertical blank before the timer stands in. */
    static constexpr int silenceMs = 100;

    explicit WindowRepaintWatch (juce::Component& topLevelWindow);
    ~WindowRepaintWatch() override;

    /** True while the timer is the one handing repaints to the window. */
    bool isStandingIn() const noexcept { return standingIn; }

private:
    void onVerticalBlank();
    void timerCallback() override;

    juce::Component& window;
    std::unique_ptr<juce::VBlankAttachment> vblank;
    double lastVerticalBlankMs = 0.0;
    bool standingIn = false;
    bool saidSo = false;

    JUCE_DECLARE_NON_COPYABLE (WindowRepaintWatch)
};
