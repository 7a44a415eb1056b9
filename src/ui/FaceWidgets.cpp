/*
 * Buttons of the face screens that animate their hover and other eased values on one 60 Hz timer
 * per button. FaceButton keeps a list of AnimatedValue pointers. ease adds a value to that list,
 * retargets it, starts the timer when needed and repaints. The timer advances every listed value
 * and stops once none moves. CanonButton, ChipButton and NavWord only paint, reading hoverAmount
 * and, for NavWord, its own underline value.
 */
#include "ui/FaceWidgets.h"

#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr double hoverMs = 150.0;
// Read once when the file's statics are set up, unlike the palette each paint asks for.
const juce::Colour ink = OmbrixPalette::hub().sunken;
const juce::Colour light = OmbrixPalette::hub().text;
const juce::Colour outlineColour = OmbrixPalette::hub().outline;
const juce::Colour dangerRed = OmbrixPalette::red;
} // namespace

int spacedTextWidth (const juce::Font& font, const juce::String& text, float spacing)
{
    // The spacing is subtracted once for the gap after the last letter, then rounded up. For
    // example, 70.2 minus 1.54 gives 68.66, so 69.
    return (int) std::ceil (font.getStringWidthFloat (text) - spacing);
}

//==============================================================================
FaceButton::FaceButton (const juce::String& label)
    : juce::Button (label)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void FaceButton::buttonStateChanged()
{
    // A disabled button eases out of hover even while the pointer stays over it.
    ease (hover, isOver() && isEnabled() ? 1.0 : 0.0);
}

void FaceButton::ease (hub::AnimatedValue& value, double target)
{
    // Each value is listed once however often it is eased. The pointers refer to members, so they
    // live as long as the button.
    if (std::find (easing.begin(), easing.end(), &value) == easing.end())
        easing.push_back (&value);

    value.setTarget (target, hub::animationMs (hoverMs));

    if (value.isMoving() && ! isTimerRunning())
    {
        // Reset on start, so the first tick measures from now and not from when the timer last
        // stopped.
        lastTick = juce::Time::getMillisecondCounter();
        startTimerHz (60);
    }

    repaint();
}

void FaceButton::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned subtraction stays correct when the millisecond counter wraps.
    const auto ms = (double) (now - lastTick);
    lastTick = now;
    bool moving = false;

    for (auto* value : easing)
        moving = value->advance (ms) || moving;

    if (! moving)
        stopTimer();

    repaint();
}

//==============================================================================
CanonButton::CanonButton (const juce::String& label, Kind kindToUse)
    : FaceButton (label)
    , kind (kindToUse)
{
}

int CanonButton::preferredWidth() const
{
    const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
    return spacedTextWidth (font, getButtonText(), 1.54f) + 40;
}

void CanonButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto h = hoverAmount();
    const auto bounds = getLocalBounds().toFloat();
    const auto enabled = isEnabled();
    juce::Colour fill = juce::Colours::transparentBlack, outline = juce::Colours::transparentBlack,
                 labelColour;

    switch (kind)
    {
        case Kind::primary:
            // With hover from 0 to 1, the fill goes from white to the accent.
            fill = enabled ? juce::Colours::white.interpolatedWith (palette.accent, h) : palette.raised;
            labelColour = enabled ? ink : palette.textMuted;
            break;
        case Kind::secondary:
        case Kind::danger:
            // The fill's alpha runs from 0.55 at rest to 1.0 at full hover.
            fill = palette.surface.withAlpha (0.55f + 0.45f * h);
            labelColour = enabled ? light : palette.textMuted;
            outline = outlineColour;

            // The red tint is applied only when enabled; a disabled danger button looks like a
            // secondary one.
            if (kind == Kind::danger && enabled)
            {
                labelColour = light.interpolatedWith (dangerRed, h);
                outline = outlineColour.interpolatedWith (dangerRed, h);
            }
            break;
        // No fill is set, so it stays transparent: the accent kind is an outline and label only.
        case Kind::accent:
            labelColour = enabled ? palette.accent : palette.textMuted;
            outline = enabled ? palette.accent : outlineColour;
            break;
    }

    g.setColour (fill);
    g.fillRect (bounds);

    // Primary leaves the outline transparent, so it is not drawn.
    if (! outline.isTransparent())
    {
        g.setColour (outline);
        g.drawRect (bounds, 1.0f);
    }

    g.setFont (OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f));
    // Holding the button down dims the label to 70% alpha, in every kind.
    g.setColour (labelColour.withMultipliedAlpha (down ? 0.7f : 1.0f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
ChipButton::ChipButton (const juce::String& label)
    : FaceButton (label)
{
}

void ChipButton::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    // Selection changes at once, without easing.
    repaint();
}

int ChipButton::preferredWidth() const
{
    const auto font = OmbrixFontCache::getInstance()->monoWithSpacing (10.0f, 1.2f);
    return spacedTextWidth (font, getButtonText(), 1.2f) + 24;
}

void ChipButton::paintButton (juce::Graphics& g, bool, bool down)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    // Selected chips get the light outline, and the rest get the plain outline colour.
    g.setColour (selected ? light : outlineColour);
    g.drawRect (getLocalBounds(), 1);

    auto colour =
        selected ? palette.text : palette.textDim.interpolatedWith (juce::Colours::white, hoverAmount());
    g.setFont (OmbrixFontCache::getInstance()->monoWithSpacing (10.0f, 1.2f));
    g.setColour (colour.withMultipliedAlpha (down ? 0.7f : 1.0f));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
NavWord::NavWord (hub::Nav navToUse)
    : FaceButton (hub::navWord (navToUse))
    , nav (navToUse)
{
}

juce::Font NavWord::font()
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
}

int NavWord::textWidth() const
{
    return spacedTextWidth (font(), getButtonText(), 1.54f);
}

void NavWord::setActive (bool shouldBeActive)
{
    active = shouldBeActive;
    // Goes through ease so the underline fades in or out on the shared timer.
    ease (underline, active ? 1.0 : 0.0);
}

void NavWord::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    // Hover also draws the word white, not only the active state.
    auto colour = active || highlighted ? juce::Colours::white : palette.textDim;
    g.setFont (font());
    g.setColour (colour.withMultipliedAlpha (down ? 0.7f : 1.0f));
    // The word fills the top 13 px and the underline sits below it at y 21, 2 px high.
    g.drawText (getButtonText(), 0, 0, getWidth(), 13, juce::Justification::centredLeft, false);

    if (underline.current > 0.0)
    {
        // The underline's eased value is used directly as its alpha.
        g.setColour (OmbrixPalette::hubAccent.withAlpha ((float) underline.current));
        g.fillRect (0, 21, getWidth(), 2);
    }
}
