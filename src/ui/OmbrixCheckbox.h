#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A tick box with a label whose checked, hover and pressed looks ease toward their targets on a timer
    (or jump there when the desktop asks for reduced motion). Message thread. */
class OmbrixCheckbox final : public juce::ToggleButton, private juce::Timer
{
public:
    explicit OmbrixCheckbox (const juce::String& label = {});
    ~OmbrixCheckbox() override;

    /** Fractions of the remaining distance each value moves per tick: checked, hover, pressed. */
    static constexpr float checkedRate = 0.18f;
    static constexpr float hoverRate = 0.22f;
    static constexpr float pressedRate = 0.35f;

    /** One tick of easing: current moved by rate of the way to target, snapped when closer than 0.004. */
    static float approach (float current, float target, float rate) noexcept;

    /** The eased values, 0..1. */
    float getCheckedAmount() const noexcept { return checked; }
    float getHoverAmount() const noexcept { return hover; }
    float getPressedAmount() const noexcept { return pressed; }
    bool isAnimating() const { return isTimerRunning(); }

    /** Advances the easing by one tick (the timer's work; tests call it directly). */
    void advance();

    /** The label's colours: on, off and disabled (default text, textDim, textMuted). */
    void setLabelColours (juce::Colour on, juce::Colour off, juce::Colour disabled);

    /** The label's drawn colour in the current state. */
    juce::Colour currentLabelColour() const;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void buttonStateChanged() override;
    void enablementChanged() override;

private:
    void timerCallback() override;
    void startEasing();

    float checked = 0.0f, hover = 0.0f, pressed = 0.0f;
    juce::Colour labelOn, labelOff, labelDisabled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OmbrixCheckbox)
};
