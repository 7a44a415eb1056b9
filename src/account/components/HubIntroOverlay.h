#pragma once

#include "account/IntroTimeline.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The launch intro drawn over the whole window: on a dark veil the hub's mark is drawn stroke by stroke,
    filled and captioned, then the veil fades, or the mark flies onto the sign-in card's mark square. Timed
    by the display's vertical blank so every refresh draws one frame; when no vertical blank arrives for a
    while (some systems never send one, or stop), a timer draws the frames instead, so the intro always ends.
    A click or a key skips it; with reduced motion the mark only fades in and out. Writes a begin line and a
    frame statistics line. Message thread. */
class HubIntroOverlay final : public juce::Component, private juce::Timer
{
public:
    /** Milliseconds since some fixed moment, never going back: what the intro's times are read from. */
    using Clock = std::function<double()>;

    /** The clock is the high-resolution millisecond counter unless a test hands in one it moves itself. */
    explicit HubIntroOverlay (Clock clockToUse = juce::Time::getMillisecondCounterHiRes);
    ~HubIntroOverlay() override;

    /** Where the mark lands, in the overlay's coordinates. */
    using LandTarget = std::function<juce::Rectangle<int>()>;

    /** The landing progress u (0..1) and whether motion is full; only when landing. */
    using LandProgress = std::function<void (float progress, bool fullMotion)>;

    struct Callbacks
    {
        LandTarget landTarget;
        LandProgress onLandProgress;
        std::function<void()> onFinished;
    };

    /** Starts the intro: over the sign-in screen it lands (lands), over the main view it fades. */
    void begin (bool lands, bool fullMotion, Callbacks callbacks);

    /** True while the intro draws. */
    bool isActive() const noexcept { return playing; }

    /** The mark's square in the last frame drawn (tests look at where it landed). */
    juce::Rectangle<float> lastMarkBounds() const noexcept { return markNow; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void onVerticalBlank();
    void timerCallback() override;
    void tick();
    void finish();
    void requestSkip (const juce::String& source);
    double secondsNow() const;
    juce::Rectangle<float> landTarget() const;
    void reportLanding (float u);

    const Clock clock;
    bool playing = false, lands = false, fullMotion = true;
    double startMs = 0.0;
    double lastVerticalBlankMs = 0.0;
    bool timerDrives = false;
    float skipAt = -1.0f;
    int refreshHz = 60;
    std::vector<double> tickTimes;
    int paints = 0;
    hub::IntroFrame frame;
    juce::Rectangle<float> markNow;
    Callbacks callbacks;
    juce::Path markOutline, markFill;
    std::unique_ptr<juce::VBlankAttachment> vblank;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubIntroOverlay)
};
