/*
 * Paints the hub's three flat button types. The action button takes its fill, outline and text
 * colours from its kind and from whether it is enabled and hovered. The muted text button and the
 * link button draw only upper-case text in a colour chosen from their state. All three draw their
 * labels upper-cased in the mono font with 0.8 px letter spacing. The two text buttons measure
 * their ideal width the same way, so layouts can size them to the word.
 */
#include "ui/HubButtons.h"

#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
// These are copied into constants once, at static initialisation, so a later palette change does
// not reach them; the colours read per paint come from currentPalette instead.
const juce::Colour white = OmbrixPalette::white;
const juce::Colour ink = OmbrixPalette::hub().sunken;
const juce::Colour danger = OmbrixPalette::red;
const juce::Colour quietText = OmbrixPalette::hub().text;
const juce::Colour quietOutline = OmbrixPalette::hub().outline;

// This is passed to the font as tracking, and textWidth subtracts it once because it trails the
// final letter.
constexpr float letterSpacing = 0.8f;

void drawLabel (juce::Graphics& g, const juce::Button& button, const juce::Font& font, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    // The label is inset 6 px on each side and kept to one line. A minimum horizontal scale of 1.0
    // means it is never squeezed narrower to fit.
    g.drawFittedText (button.getButtonText().toUpperCase(), button.getLocalBounds().reduced (6, 0),
                      juce::Justification::centred, 1, 1.0f);
}

// The width is rounded up so a layout that uses it never clips the last letter. For example, a
// string measuring 40.3 px, minus its trailing 0.8 px, gives ceil(39.5) = 40.
int textWidth (const juce::Font& font, const juce::String& text)
{
    // The spacing after the last letter is not part of the word.
    return (int) std::ceil (font.getStringWidthFloat (text.toUpperCase()) - letterSpacing);
}
} // namespace

HubActionButton::HubActionButton (const juce::String& label, Kind kindToUse)
    : juce::Button (label)
    , kind (kindToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HubActionButton::setKind (Kind newKind)
{
    kind = newKind;
    // The kind only takes effect through lookFor in paintButton, so a repaint is needed for the
    // change to show.
    repaint();
}

juce::Font HubActionButton::labelFont()
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (12.0f, letterSpacing);
}

// Disabled wins over every kind: raised fill, no outline and muted text. Otherwise each kind swaps
// its colours when hovered. The quiet kind breaks out of the switch to the shared return at the
// end.
HubActionButton::Look HubActionButton::lookFor (Kind kind, bool enabled, bool hovered)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    const auto none = juce::Colours::transparentBlack;

    if (! enabled)
        return {palette.raised, none, palette.textMuted};

    switch (kind)
    {
        case Kind::primary:
            return {hovered ? palette.accent : white, none, ink};
        case Kind::ghost:
            // paintButton skips a transparent fill or outline, so an unhovered ghost draws only
            // its quiet outline and white text.
            return {hovered ? white : none, hovered ? white : quietOutline, hovered ? ink : white};
        case Kind::accent:
            return {hovered ? palette.accent : none, palette.accent, hovered ? ink : palette.accent};
        case Kind::danger:
            return {hovered ? danger : none, danger, hovered ? white : danger};
        case Kind::quiet:
            break;
    }

    return {hovered ? palette.raised.brighter (0.12f) : palette.raised, quietOutline, quietText};
}

void HubActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressed is passed as hovered, so a held button uses the hover colours as well.
    const auto look = lookFor (kind, isEnabled(), highlighted || down);
    const auto bounds = getLocalBounds().toFloat();

    if (! look.fill.isTransparent())
    {
        // While pressed, the fill darkens by 8%, but only when enabled; disabled buttons keep
        // their flat fill.
        g.setColour (down && isEnabled() ? look.fill.darker (0.08f) : look.fill);
        g.fillRect (bounds);
    }

    if (! look.outline.isTransparent())
    {
        g.setColour (look.outline);
        g.drawRect (bounds, 1.0f); // inside the bounds, on whole pixels: one crisp line
    }

    drawLabel (g, *this, labelFont(), look.text);
}

//==============================================================================
HubMutedTextButton::HubMutedTextButton (const juce::String& label)
    : juce::Button (label)
{
    // These defaults are read from the palette at construction, and setColours replaces them.
    const auto palette = OmbrixLookAndFeel::currentPalette();
    normalColour = palette.textDim;
    hoverColour = palette.text;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void HubMutedTextButton::setColours (juce::Colour normal, juce::Colour hovered)
{
    normalColour = normal;
    hoverColour = hovered;
    repaint();
}

void HubMutedTextButton::setUnderlined (bool shouldUnderline)
{
    underlined = shouldUnderline;
    repaint();
}

juce::Font HubMutedTextButton::labelFont()
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, letterSpacing);
}

int HubMutedTextButton::getIdealWidth() const
{
    return textWidth (labelFont(), getButtonText());
}

void HubMutedTextButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Disabled wins over hover, and hover and pressed share one colour.
    const auto colour = ! isEnabled()         ? OmbrixLookAndFeel::currentPalette().textMuted
                        : highlighted || down ? hoverColour
                                              : normalColour;
    const auto font = labelFont();
    g.setFont (font);
    g.setColour (colour);
    g.drawText (getButtonText().toUpperCase(), getLocalBounds(), juce::Justification::centredLeft, false);

    if (underlined)
    {
        const auto baseline = (float) getHeight() * 0.5f + font.getAscent() * 0.5f + 2.0f;
        // The underline spans just the word, but is clamped to the component's width so a narrow
        // button's line stays inside its bounds.
        g.fillRect (0.0f, baseline, (float) juce::jmin (getWidth(), getIdealWidth()), 1.0f);
    }
}

//==============================================================================
HubLinkButton::HubLinkButton (const juce::String& label)
    : juce::Button (label)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int HubLinkButton::getIdealWidth() const
{
    // The link uses the muted button's 11 px font, so link and muted words measure and line up
    // alike.
    return textWidth (HubMutedTextButton::labelFont(), getButtonText());
}

void HubLinkButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    // The text is accent normally, white while hovered or pressed, and muted when disabled.
    const auto colour = ! isEnabled() ? palette.textMuted : highlighted || down ? white : palette.accent;
    g.setFont (HubMutedTextButton::labelFont());
    g.setColour (colour);
    g.drawText (getButtonText().toUpperCase(), getLocalBounds(), juce::Justification::centredLeft, false);
}
