/*
 * Draws a square tick box whose fill, outline and tick are blended from three eased amounts,
 * checked, hover and pressed, each from 0 to 1. A state change starts a 16 ms timer. Each tick
 * moves the amounts a fixed fraction toward their targets, and the timer stops once all three
 * arrive. paintButton also restarts the easing when the checked amount lags the toggle state,
 * which covers toggles made without a state-change call.
 */
#include "ui/OmbrixCheckbox.h"

#include <cmath>

#include "platform/Platform.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr int tickIntervalMs = 16;
constexpr float snapDistance = 0.004f;
const juce::Colour tickColour = OmbrixPalette::hub().background;

bool reducedMotion()
{
    // A missing settings service counts as motion allowed.
    const auto settings = hub::platform::services().settings;
    return settings != nullptr && settings->prefersReducedMotion();
}
} // namespace

OmbrixCheckbox::OmbrixCheckbox (const juce::String& label)
    : juce::ToggleButton (label)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    labelOn = palette.text;
    labelOff = palette.textDim;
    labelDisabled = palette.textMuted;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OmbrixCheckbox::~OmbrixCheckbox()
{
    stopTimer();
}

float OmbrixCheckbox::approach (float current, float target, float rate) noexcept
{
    const auto next = current + (target - current) * rate;
    // Without the snap, the amount would only close in geometrically and never arrive. For
    // example, from 0 toward 1 at 0.18 it goes 0.18, 0.3276 and so on, until it is within 0.004
    // and snaps to 1.
    return std::abs (target - next) < snapDistance ? target : next;
}

void OmbrixCheckbox::setLabelColours (juce::Colour on, juce::Colour off, juce::Colour disabled)
{
    labelOn = on;
    labelOff = off;
    labelDisabled = disabled;
    repaint();
}

juce::Colour OmbrixCheckbox::currentLabelColour() const
{
    // Disabled wins over the toggle state.
    return ! isEnabled() ? labelDisabled : getToggleState() ? labelOn : labelOff;
}

void OmbrixCheckbox::advance()
{
    const auto targetChecked = getToggleState() ? 1.0f : 0.0f;
    const auto targetHover = isOver() ? 1.0f : 0.0f;
    const auto targetPressed = isDown() ? 1.0f : 0.0f;

    // With reduced motion, every amount jumps to its target, so the timer stops on this same tick.
    if (reducedMotion())
    {
        checked = targetChecked;
        hover = targetHover;
        pressed = targetPressed;
    }
    else
    {
        checked = approach (checked, targetChecked, checkedRate);
        hover = approach (hover, targetHover, hoverRate);
        pressed = approach (pressed, targetPressed, pressedRate);
    }

    // Exact equality works here because approach returns the target itself once close.
    if (checked == targetChecked && hover == targetHover && pressed == targetPressed)
        stopTimer();

    repaint();
}

void OmbrixCheckbox::startEasing()
{
    // The guard keeps repeated state changes from restarting the timer's period.
    if (! isTimerRunning())
        startTimer (tickIntervalMs);
}

void OmbrixCheckbox::timerCallback()
{
    advance();
}

void OmbrixCheckbox::buttonStateChanged()
{
    startEasing();
}

void OmbrixCheckbox::enablementChanged()
{
    // Only a repaint is needed, because the disabled look is read directly in paintButton and is
    // not eased.
    repaint();
}

void OmbrixCheckbox::paintButton (juce::Graphics& g, bool, bool)
{
    // The toggle state can change without a state-change call (setToggleState from code).
    if (checked != (getToggleState() ? 1.0f : 0.0f))
        startEasing();

    const auto palette = OmbrixLookAndFeel::currentPalette();
    // The box is at most 15 px square, smaller on shorter buttons, and vertically centred.
    const auto side = (float) juce::jmin (getHeight(), 15);
    // On a whole pixel, so the outline is one crisp line.
    const juce::Rectangle<float> box (0.0f, std::floor (((float) getHeight() - side) * 0.5f), side, side);

    // Hover blends the raised colour toward its hover step. Checked then blends that toward the
    // accent, and pressed darkens the result by up to 15%.
    const auto hovered =
        palette.raised.interpolatedWith (OmbrixColours::hoverStep (palette.raised, palette.text), hover);
    auto fill = hovered.interpolatedWith (palette.accent, checked).darker (0.15f * pressed);

    if (! isEnabled())
        fill = fill.withMultipliedAlpha (0.6f);

    g.setColour (fill);
    g.fillRect (box);
    g.setColour (palette.outline.interpolatedWith (palette.accent.darker (0.25f), checked));
    g.drawRect (box, 1.0f); // inside the box, on whole pixels: one crisp line

    // The tick's alpha follows the checked amount, and the tick is skipped entirely when fully
    // unchecked. Its points are fractions of the side, so it scales with the box.
    if (checked > 0.0f)
    {
        juce::Path tick;
        tick.startNewSubPath (box.getX() + 0.24f * side, box.getY() + 0.52f * side);
        tick.lineTo (box.getX() + 0.43f * side, box.getY() + 0.72f * side);
        tick.lineTo (box.getX() + 0.78f * side, box.getY() + 0.28f * side);
        g.setColour (tickColour.withAlpha (checked));
        g.strokePath (
            tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    }

    if (getButtonText().isNotEmpty())
    {
        g.setFont (OmbrixLookAndFeel::buttonFont());
        g.setColour (currentLabelColour());
        // The label starts 8 px to the right of the box.
        g.drawText (getButtonText(), getLocalBounds().toFloat().withTrimmedLeft (side + 8.0f),
                    juce::Justification::centredLeft, true);
    }
}
