/*
 * Paints a sign-in button by hand: a filled, outlined box, a small ring mark at the left and the
 * button text centred over the whole width. The fill and outline change while the button is
 * enabled and hovered or pressed. The mark is four coloured arcs with a horizontal bar, drawn from
 * arcs so no image is needed. When the button is disabled, the mark's colours lose their
 * saturation and the text is muted.
 */
#include "account/components/GoogleDoorButton.h"

#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
constexpr float markSize = 14.0f;

// The four-colour "G" drawn as arcs, so that no picture of anyone else's is embedded.
void drawGoogleMark (juce::Graphics& g, juce::Rectangle<float> box, bool enabled)
{
    const auto centre = box.getCentre();
    // The radius is pulled in by half the 2.4 stroke, so the ring stays inside its box: for the
    // 14-pixel box, 7 − 1.2 = 5.8, and the stroke's outer edge reaches exactly 7.
    const auto radius = box.getWidth() * 0.5f - 1.2f;
    const auto stroke =
        juce::PathStrokeType (2.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    struct Arc
    {
        float from, to;
        juce::uint32 argb;
    };

    // Angles run clockwise from twelve o'clock, in turns.
    const Arc arcs[] = {
        {0.10f, 0.35f, 0xff4285f4}, // right side down to the bar
        {0.35f, 0.62f, 0xff34a853}, // bottom
        {0.62f, 0.80f, 0xfffbbc05}, // left
        {0.80f, 1.05f, 0xffea4335}, // top
    };

    for (const auto& arc : arcs)
    {
        juce::Path path;
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                            arc.from * juce::MathConstants<float>::twoPi,
                            arc.to * juce::MathConstants<float>::twoPi, true);
        g.setColour (enabled ? juce::Colour (arc.argb) : juce::Colour (arc.argb).withSaturation (0.0f));
        g.strokePath (path, stroke);
    }

    g.setColour (enabled ? juce::Colour (0xff4285f4) : juce::Colours::grey);
    // The bar runs from the centre rightwards to the stroke's outer edge, 2.4 pixels tall and
    // centred on the middle line.
    g.fillRect (juce::Rectangle<float> (centre.x, centre.y - 1.2f, radius + 1.2f, 2.4f));
}
} // namespace

GoogleDoorButton::GoogleDoorButton (const juce::String& label)
    : juce::Button (label)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void GoogleDoorButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto bounds = getLocalBounds().toFloat();
    // Hover and press count only while the button is enabled.
    const bool active = isEnabled() && (highlighted || down);

    g.setColour (active ? OmbrixColours::hoverStep (palette.raised, palette.text) : palette.raised);
    g.fillRect (bounds);
    g.setColour (active ? palette.textMuted : palette.outline);
    g.drawRect (bounds, 1.0f); // inside the bounds, on whole pixels: one crisp line

    // The mark takes the leftmost 14 pixels after a 14-pixel inset, centred vertically.
    auto content = getLocalBounds().toFloat().reduced (14.0f, 0.0f);
    drawGoogleMark (g, content.removeFromLeft (markSize).withSizeKeepingCentre (markSize, markSize),
                    isEnabled());

    g.setFont (OmbrixFontCache::getInstance()->monoWithSpacing (12.0f, 0.8f));
    g.setColour (isEnabled() ? palette.text : palette.textMuted);
    // The text is centred on the full bounds, not on what the mark leaves, so the mark never
    // shifts it.
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
