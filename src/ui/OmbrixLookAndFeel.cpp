/*
 * Draws JUCE's standard widgets in the program's style, from one palette held by the look and
 * feel. applyColours() writes that palette into JUCE's colour ids at construction and again
 * whenever setAccent() or setPalette() replaces it, so methods that read findColour() and methods
 * that read the palette directly agree. Every font comes from OmbrixFontCache, and
 * getTypefaceForFont() sends each font lookup, JUCE's own included, to an embedded face. Buttons
 * read component properties (primary, progress, progressText) to choose among a progress bar, a
 * primary fill, a toggled fill and the plain raised look.
 */
#include "ui/OmbrixLookAndFeel.h"

#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

namespace
{
constexpr float buttonTextHeight = 11.0f;
// Letter spacing as a fraction of the height: 0.06 at 11 px adds about 0.66 px between letters.
constexpr float buttonTextSpacing = 0.06f;
constexpr float labelTextHeight = 12.0f;
constexpr float menuTextHeight = 13.0f;
constexpr float shortcutTextHeight = 9.5f;
// Amounts passed to juce::Colour::darker: pressed fills and the outlines around accent fills.
constexpr float pressedDarkening = 0.15f;
constexpr float outlineDarkening = 0.25f;
// The corner resizer's lines take this colour while hovered or dragged, and the palette's outline
// otherwise.
const juce::Colour resizerHighlight = OmbrixPalette::silver;

OmbrixFontCache& fonts()
{
    return *OmbrixFontCache::getInstance();
}

// A 1-pixel line sits on the half-pixel grid so that it covers exactly one row of pixels.
void strokeOutline (juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour,
                    float thickness = 1.0f)
{
    // drawRect strokes inside the rectangle it is given: on whole pixels the line covers whole pixels, one
    // crisp line at full strength, where half a pixel in would smear it over two at half strength.
    g.setColour (colour);
    g.drawRect (bounds, thickness);
}

// A component without the property counts as not primary; any value stored is read through var's
// bool conversion.
bool isPrimary (const juce::Component& c)
{
    return (bool) c.getProperties().getWithDefault (OmbrixProperties::primary, false);
}
} // namespace

OmbrixLookAndFeel::OmbrixLookAndFeel()
{
    // Without this the colour ids would keep LookAndFeel_V4's defaults until the first setAccent
    // or setPalette.
    applyColours();
}

OmbrixLookAndFeel::~OmbrixLookAndFeel() = default;

void OmbrixLookAndFeel::setAccent (juce::Colour accent)
{
    // Only the accent changes, but every id built from it (focus outlines, highlights, caret,
    // tick, slider fills) is written again by applyColours.
    palette.accent = accent;
    applyColours();
}

void OmbrixLookAndFeel::setPalette (const OmbrixPalette& newPalette)
{
    palette = newPalette;
    applyColours();
}

OmbrixPalette OmbrixLookAndFeel::currentPalette()
{
    // When the default look and feel is not one of these, the fixed hub palette is returned
    // instead.
    if (auto* ombrix = dynamic_cast<OmbrixLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return ombrix->getPalette();

    return OmbrixPalette::hub();
}

// Gives -1 for "no progress bar" when the property is absent, not a number (a string, for one) or
// negative; otherwise the value clamped to 0..1, so 1.7 draws as 1.0 and 0.42 stays 0.42.
double OmbrixLookAndFeel::progressOf (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer (OmbrixProperties::progress);

    if (value == nullptr || ! (value->isDouble() || value->isInt() || value->isInt64()))
        return -1.0;

    const auto progress = (double) *value;
    return progress < 0.0 ? -1.0 : juce::jlimit (0.0, 1.0, progress);
}

juce::Font OmbrixLookAndFeel::buttonFont()
{
    return fonts().font (0, buttonTextHeight, buttonTextSpacing);
}

void OmbrixLookAndFeel::applyColours()
{
    const auto& p = palette;
    const auto transparent = juce::Colours::transparentBlack;

    // The popup menu's background id is fully transparent; drawPopupMenuBackground paints
    // palette.surface itself. Text on accent fills (highlighted menu rows, on-buttons) uses the
    // background colour.
    const std::pair<int, juce::Colour> table[] = {
        {juce::ResizableWindow::backgroundColourId, p.background},
        {juce::Label::textColourId, p.textDim},
        {juce::ComboBox::backgroundColourId, p.raised},
        {juce::ComboBox::buttonColourId, p.raised},
        {juce::ComboBox::textColourId, p.text},
        {juce::ComboBox::outlineColourId, p.outline},
        {juce::ComboBox::arrowColourId, p.textDim},
        {juce::ComboBox::focusedOutlineColourId, p.accent},
        {juce::PopupMenu::backgroundColourId, p.surface.withAlpha (0.0f)},
        {juce::PopupMenu::textColourId, p.text},
        {juce::PopupMenu::headerTextColourId, p.textDim},
        {juce::PopupMenu::highlightedBackgroundColourId, p.accent},
        {juce::PopupMenu::highlightedTextColourId, p.background},
        {juce::TextEditor::backgroundColourId, p.raised},
        {juce::TextEditor::textColourId, p.text},
        {juce::TextEditor::highlightedTextColourId, p.text},
        {juce::TextEditor::outlineColourId, p.outline},
        {juce::TextEditor::focusedOutlineColourId, p.accent},
        {juce::TextEditor::highlightColourId, p.accent.withAlpha (0.3f)},
        {juce::CaretComponent::caretColourId, p.accent},
        {juce::TextButton::buttonColourId, p.raised},
        {juce::TextButton::buttonOnColourId, p.accent},
        {juce::TextButton::textColourOffId, p.textDim},
        {juce::TextButton::textColourOnId, p.background},
        {juce::ToggleButton::textColourId, p.textDim},
        {juce::ToggleButton::tickColourId, p.accent},
        {juce::Slider::rotarySliderFillColourId, p.accent},
        {juce::Slider::trackColourId, p.accent},
        {juce::Slider::rotarySliderOutlineColourId, p.outline},
        {juce::Slider::backgroundColourId, p.outline},
        {juce::Slider::thumbColourId, p.text},
        {juce::Slider::textBoxTextColourId, p.text},
        {juce::Slider::textBoxBackgroundColourId, transparent},
        {juce::Slider::textBoxOutlineColourId, transparent},
        {juce::ScrollBar::thumbColourId, p.outline},
        {juce::AlertWindow::backgroundColourId, p.surface},
        {juce::AlertWindow::textColourId, p.text},
        {juce::AlertWindow::outlineColourId, p.outline},
        {juce::TooltipWindow::backgroundColourId, p.sunken},
        {juce::TooltipWindow::textColourId, p.text},
        {juce::TooltipWindow::outlineColourId, p.outline},
    };

    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

//==============================================================================
juce::Typeface::Ptr OmbrixLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Every font resolves to a face built into the program, the toolkit's own default fonts (menus, editors,
    // tooltips, alerts) and copies of our faces given another style included: the program starts its font
    // list without the desktop's fonts (platform/SystemFonts.h), so a face looked up there would draw
    // nothing.
    if (auto face = embeddedFaceFor (font))
        return face;

    // The toolkit's lookup is used only when no embedded face came back, that is when the regular
    // face also failed.
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Typeface::Ptr OmbrixLookAndFeel::embeddedFaceFor (const juce::Font& font)
{
    const auto display = OmbrixFontCache::displayTypeface();

    // A font is matched to the display face only by its typeface name; every other font, whatever
    // its name, is given a JetBrains Mono slot by its style.
    if (display != nullptr && font.getTypefaceName() == display->getName())
        return display;

    return fonts().typeface (slotForStyle (font.getTypefaceStyle()));
}

OmbrixFontCache::Slot OmbrixLookAndFeel::slotForStyle (const juce::String& style)
{
    // "ExtraBold" also holds "Bold", so it is asked first.
    if (style.containsIgnoreCase ("ExtraBold"))
        return OmbrixFontCache::Slot::extraBold;

    // "SemiBold" also contains "Bold", so a semi-bold style draws with the bold slot.
    if (style.containsIgnoreCase ("Bold"))
        return OmbrixFontCache::Slot::bold;

    if (style.containsIgnoreCase ("Medium"))
        return OmbrixFontCache::Slot::medium;

    // "Regular", "Italic", an empty style and any other name all go to the regular slot.
    return OmbrixFontCache::Slot::regular;
}

//==============================================================================
void OmbrixLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    // The colour argument JUCE passes is ignored; every fill comes from the palette. The progress
    // case is tested first, so it wins over a primary or toggled button.
    const auto& p = palette;
    const auto bounds = button.getLocalBounds().toFloat();
    const auto progress = progressOf (button);

    if (progress >= 0.0)
    {
        // The track is the raised colour tinted 30 % toward the accent; the fill grows from the
        // left by the fraction, so a 200 px button at 0.25 fills 50 px.
        g.setColour (p.raised.interpolatedWith (p.accent, 0.3f));
        g.fillRect (bounds);

        const auto filled = bounds.withWidth (bounds.getWidth() * (float) progress);
        g.setColour (p.accent);
        g.fillRect (filled);
        strokeOutline (g, bounds, p.accent.darker (outlineDarkening));

        // The text is drawn twice so that it reads on both sides of the fill's edge.
        const auto text =
            button.getProperties().getWithDefault (OmbrixProperties::progressText, {}).toString();
        g.setFont (buttonFont());
        // First pass draws the label in accent over the whole button; the second, clipped to the
        // filled part, redraws it in the background colour, so each letter reads against whichever
        // side it lies on.
        g.setColour (p.accent);
        g.drawText (text, bounds, juce::Justification::centred, false);

        juce::Graphics::ScopedSaveState clip (g);
        // The clip is rounded out to whole pixels, so a fill ending at 50.4 px clips the second
        // pass at 51.
        g.reduceClipRegion (filled.getSmallestIntegerContainer());
        g.setColour (p.background);
        g.drawText (text, bounds, juce::Justification::centred, false);
        // The return skips the other looks; drawButtonText also draws nothing for these buttons,
        // so the label is not drawn a third time.
        return;
    }

    if (isPrimary (button))
    {
        auto fill = p.accent;

        // A press wins over hover; hovering moves the accent toward the raised colour by
        // hoverStep's amount.
        if (down)
            fill = fill.darker (pressedDarkening);
        else if (highlighted)
            fill = OmbrixColours::hoverStep (fill, p.raised);

        g.setColour (fill);
        g.fillRect (bounds);
        strokeOutline (g, bounds, p.accent.darker (outlineDarkening));
        return;
    }

    // A toggled, non-primary button gets a 12 % accent tint and a 1.5 px accent outline, and does
    // not change on hover or press.
    if (button.getToggleState())
    {
        g.setColour (p.raised.interpolatedWith (p.accent, 0.12f));
        g.fillRect (bounds);
        strokeOutline (g, bounds, p.accent, 1.5f);
        return;
    }

    auto fill = p.raised;

    if (down)
        fill = fill.darker (pressedDarkening);
    else if (highlighted)
        fill = OmbrixColours::hoverStep (fill, p.text);

    // The shadow, 1 px down, is drawn before the fill, so only the part outside the button's
    // bounds stays visible.
    juce::DropShadow (juce::Colours::black.withAlpha (0.35f), 4, {0, 1})
        .drawForRectangle (g, button.getLocalBounds());
    g.setColour (fill);
    g.fillRect (bounds);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // A faint white line one pixel tall at y = 1, inset one pixel at each side: removeFromTop
    // gives rows 0..2 and trimming the top leaves row 1.
    g.fillRect (bounds.reduced (1.0f, 0.0f).removeFromTop (2.0f).withTrimmedTop (1.0f));
    strokeOutline (g, bounds, p.outline);
}

void OmbrixLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Progress buttons get their text in drawButtonBackground.
    if (progressOf (button) >= 0.0)
        return;

    const auto& p = palette;
    juce::Colour colour;

    // Primary text uses the background colour to read on the accent fill; plain buttons pass their
    // text colour through readableOn against the raised fill, which swaps it for its inverse when
    // that contrasts better.
    if (isPrimary (button))
        colour = p.background;
    else if (button.getToggleState())
        colour = p.accent;
    else if (button.isEnabled())
        colour = OmbrixColours::readableOn (p.textDim, p.raised);
    else
        colour = OmbrixColours::readableOn (p.textMuted, p.raised);

    g.setFont (buttonFont());
    g.setColour (colour);
    // 6 px is kept free at each side, the text stays on one line, and a minimum scale of 1.0 means
    // it is never squeezed narrower.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 0),
                      juce::Justification::centred, 1, 1.0f);
}

juce::Font OmbrixLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return buttonFont();
}

void OmbrixLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                          bool down)
{
    const auto& p = palette;
    // The track is at most 16 px tall and 1.8 times as wide, centred vertically: a 24 px button
    // gives a 16 × 28.8 track starting at y = 4.
    const auto h = (float) juce::jmin (button.getHeight(), 16);
    const auto w = 1.8f * h;
    const juce::Rectangle<float> track (0.0f, ((float) button.getHeight() - h) * 0.5f, w, h);
    const bool on = button.getToggleState();

    auto fill = on ? p.accent : p.raised;

    if (down)
        fill = fill.darker (pressedDarkening);
    else if (highlighted)
        fill = OmbrixColours::hoverStep (fill, on ? p.raised : p.text);

    g.setColour (fill);
    g.fillRoundedRectangle (track, h * 0.5f);
    g.setColour (on ? p.accent.darker (outlineDarkening) : p.outline);
    g.drawRoundedRectangle (track.reduced (0.5f), h * 0.5f - 0.5f, 1.0f);

    // The knob is 6 px smaller than the track, its centre half a track height in from the end: a
    // 16 px track gives a 10 px knob with 3 px round it.
    const auto knob = h - 6.0f;
    const auto centreX = on ? track.getRight() - h * 0.5f : track.getX() + h * 0.5f;
    g.setColour (on ? p.background : OmbrixColours::readableOn (p.textMuted, p.raised));
    g.fillEllipse (centreX - knob * 0.5f, track.getCentreY() - knob * 0.5f, knob, knob);

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (buttonFont());
        g.setColour (on ? p.text : p.textDim);
        // The label starts 6 px right of the track and is cut off with an ellipsis when it does
        // not fit.
        g.drawText (button.getButtonText(), button.getLocalBounds().toFloat().withTrimmedLeft (w + 6.0f),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
void OmbrixLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        // The editor label inside a combo box or slider shows values, which keep their case.
        const bool isEditorLabel = dynamic_cast<juce::ComboBox*> (label.getParentComponent()) != nullptr ||
                                   dynamic_cast<juce::Slider*> (label.getParentComponent()) != nullptr;
        // Every other label is drawn in capitals, whatever text was set.
        const auto text = isEditorLabel ? label.getText() : label.getText().toUpperCase();
        const auto font = getLabelFont (label);
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // A disabled label draws its text at half alpha.
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // As many lines as whole font heights fit, at least one: a 30 px area with a 12 px font
        // allows two.
        g.drawFittedText (text, area, label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    }

    g.setColour (label.findColour (juce::Label::outlineColourId));
    // The outline is drawn whether or not the label is being edited.
    g.drawRect (label.getLocalBounds());
}

juce::Font OmbrixLookAndFeel::getLabelFont (juce::Label& label)
{
    // A label given a face of its own keeps it; the default font becomes the embedded one at 12 px.
    const auto font = label.getFont();

    // Only a font with the default sans-serif name and a height of 15 px (within 0.01) is
    // replaced; the same face at 14 px, or any named face, is kept.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName() &&
        std::abs (font.getHeight() - 15.0f) < 0.01f)
        return fonts().font (0, labelTextHeight);

    return font;
}

//==============================================================================
void OmbrixLookAndFeel::fillEditor (juce::Graphics& g, juce::Rectangle<float> area, juce::TextEditor& editor)
{
    const auto base = editor.findColour (juce::TextEditor::backgroundColourId);
    // The fill runs from 5 % brighter at the top to 6 % darker at the bottom of the editor's
    // background colour, then a faint one-pixel line marks the top edge.
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (0.05f), area.getY(),
                                                       base.darker (0.06f), area.getBottom()));
    g.fillRect (area);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (area.removeFromTop (1.0f));
}

void OmbrixLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                  juce::TextEditor& editor)
{
    fillEditor (g, juce::Rectangle<int> (width, height).toFloat(), editor);
}

void OmbrixLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                               juce::TextEditor& editor)
{
    // Disabled editors draw no outline.
    if (! editor.isEnabled())
        return;

    // Focus inside the editor's children counts; a read-only editor keeps the plain outline even
    // while focused.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    strokeOutline (g, juce::Rectangle<int> (width, height).toFloat(),
                   editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                              : juce::TextEditor::outlineColourId));
}

//==============================================================================
void OmbrixLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                       int height, bool vertical, int thumbStart, int thumbSize, bool over,
                                       bool down)
{
    // Nothing is drawn when there is no thumb to show.
    if (thumbSize <= 0)
        return;

    // The thumb is half the bar's thickness and centred across it: a 12 px wide vertical bar gets
    // a 6 px thumb starting 3 px in.
    const auto thickness = (float) (vertical ? width : height) * 0.5f;
    juce::Rectangle<float> thumb;

    if (vertical)
        thumb = {(float) x + ((float) width - thickness) * 0.5f, (float) thumbStart, thickness,
                 (float) thumbSize};
    else
        thumb = {(float) thumbStart, (float) y + ((float) height - thickness) * 0.5f, (float) thumbSize,
                 thickness};

    // Dragging shows textDim, hovering textDim at 70 %, and otherwise the thumb colour id set from
    // the palette's outline.
    const auto colour = down   ? palette.textDim
                        : over ? palette.textDim.withAlpha (0.7f)
                               : bar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (colour);
    g.fillRoundedRectangle (thumb, thickness * 0.5f);
}

void OmbrixLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (palette.surface);
    g.fillRect (bounds);
    strokeOutline (g, bounds, palette.outline);
}

void OmbrixLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                           bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                           const juce::Colour* textColour)
{
    // A separator is a one-pixel line inset 8 px at each side and centred vertically in the row.
    if (isSeparator)
    {
        g.setColour (palette.outline);
        g.fillRect (area.reduced (8, 0).withHeight (1).withCentre (area.getCentre()));
        return;
    }

    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (palette.accent);
        g.fillRect (r);
    }

    // A caller's text colour is kept only for active items that are not highlighted.
    auto colour = textColour != nullptr ? *textColour : palette.text;

    if (isHighlighted && isActive)
        colour = palette.background;
    else if (! isActive)
        colour = palette.textMuted;

    g.setColour (colour);
    g.setFont (getPopupMenuFont());

    // A square column the row's height is taken from the left for the icon or tick, inset 4 px;
    // the text starts after it even when both are absent.
    auto iconArea = r.removeFromLeft (r.getHeight()).toFloat().reduced (4.0f);

    if (icon != nullptr)
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
    else if (isTicked)
        g.fillPath (getTickShape (1.0f), getTickShape (1.0f).getTransformToScaleToFit (
                                             iconArea.reduced (iconArea.getWidth() / 5), true));

    if (hasSubMenu)
    {
        // A 3.5 px chevron pointing right.
        const auto arrow = r.removeFromRight (14).toFloat();
        juce::Path chevron;
        chevron.startNewSubPath (arrow.getCentreX() - 1.75f, arrow.getCentreY() - 3.5f);
        chevron.lineTo (arrow.getCentreX() + 1.75f, arrow.getCentreY());
        chevron.lineTo (arrow.getCentreX() - 1.75f, arrow.getCentreY() + 3.5f);
        g.strokePath (chevron, juce::PathStrokeType (1.2f));
    }

    // A further 6 px margin on the right for the text and shortcut.
    r.removeFromRight (6);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut is drawn smaller and right-aligned in the same area as the item text, so
        // long text and a shortcut can share space.
        g.setFont (fonts().font (0, shortcutTextHeight));
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font OmbrixLookAndFeel::getPopupMenuFont()
{
    return fonts().font (0, menuTextHeight);
}

int OmbrixLookAndFeel::getPopupMenuBorderSize()
{
    // The popup menu's border follows the palette's small gap, so a new palette changes it.
    return palette.smallGap;
}

void OmbrixLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    // The tooltip reads the look and feel's colour ids rather than the palette, so an id changed
    // after applyColours shows here.
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRect (bounds);
    strokeOutline (g, bounds, findColour (juce::TooltipWindow::outlineColourId));
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (fonts().font (0, menuTextHeight));
    // Text is inset 7 px at each side and wraps to at most four lines.
    g.drawFittedText (text, juce::Rectangle<int> (width, height).reduced (7, 0),
                      juce::Justification::centredLeft, 4);
}

juce::Rectangle<int> OmbrixLookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> position,
                                                          juce::Rectangle<int> parentArea)
{
    const auto font = fonts().font (0, menuTextHeight);
    // Width is the text's width plus 14 px, capped at 400; height is one line plus 10 px.
    const auto w = juce::jmin (400, (int) std::ceil (font.getStringWidthFloat (text)) + 14);
    const auto h = (int) std::ceil (font.getHeight()) + 10;
    // The tip goes to the side away from the parent's centre: with the centre at 500, a pointer at
    // x = 700 and w = 100 gives x = 588; left of the centre it sits 24 px right of the pointer.
    const auto x = position.x > parentArea.getCentreX() ? position.x - (w + 12) : position.x + 24;
    const auto y = position.y > parentArea.getCentreY() ? position.y - (h + 6) : position.y + 6;
    // The result is then moved to lie inside the parent area, so near an edge it can cover the
    // pointer.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void OmbrixLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (bounds);
    // The alert box is square-cornered with a one-pixel outline; the layout is drawn in the
    // window's text colour.
    strokeOutline (g, bounds, alert.findColour (juce::AlertWindow::outlineColourId));
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    layout.draw (g, textArea.toFloat());
}

void OmbrixLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (bounds);
    // The outline switches to the focus colour while the box or one of its children has keyboard
    // focus.
    strokeOutline (g, bounds,
                   box.findColour (box.hasKeyboardFocus (true) ? juce::ComboBox::focusedOutlineColourId
                                                               : juce::ComboBox::outlineColourId));

    // The arrow lives in a 16 px column starting 24 px from the right, drawn as an 8 px wide, 4 px
    // tall downward chevron.
    const auto arrow = juce::Rectangle<float> ((float) width - 24.0f, 0.0f, 16.0f, (float) height);
    juce::Path chevron;
    chevron.startNewSubPath (arrow.getCentreX() - 4.0f, arrow.getCentreY() - 2.0f);
    chevron.lineTo (arrow.getCentreX(), arrow.getCentreY() + 2.0f);
    chevron.lineTo (arrow.getCentreX() + 4.0f, arrow.getCentreY() - 2.0f);
    // A disabled box draws its arrow at 40 % alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 1.0f : 0.4f));
    g.strokePath (chevron, juce::PathStrokeType (1.6f));
}

juce::Font OmbrixLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return fonts().font (0, menuTextHeight);
}

void OmbrixLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool over, bool dragging)
{
    // Corners smaller than 12 px in either side draw nothing.
    if (juce::jmin (w, h) < 12)
        return;

    g.setColour (over || dragging ? resizerHighlight : palette.outline);

    // Three diagonals, from the bottom edge to the right edge, at about 0.3, 0.6 and 0.9 of the
    // size; the next step passes 1 and stops.
    for (float i = 0.3f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w * i, (float) h, (float) w, (float) h * i, 1.0f);
}
