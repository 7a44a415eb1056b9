/*
 * Draws the pieces of a page's scrolling stack: section labels, category headings, key and value
 * lines with an optional link, button rows, table headers, table rows and support cards. Every
 * text goes through drawLine, which cuts it to its area by measuring with textWidth, so cutting
 * and layout count letter spacing the same way. Blocks with buttons make them once in their
 * constructors and set their enabled state again on each refresh() from the callbacks they were
 * given. TableRow paints the hover fill, stripe and bottom rule, then the subclass's paintRow, and
 * draws QUEUED above its child buttons.
 */
#include "catalog/components/PageBlocks.h"

#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace PageDrawing
{
juce::Font mono (float size, float spacing)
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacing);
}

// The kerning factor times the height is the spacing in pixels added after each letter, the last
// one included, so it is taken off once. Example: factor 0.2 at height 10 gives spacing 2, so "AB"
// measured at 22 becomes ceil(20) = 20. Empty text takes nothing off, so its width stays 0 and
// never goes negative.
int textWidth (const juce::Font& font, const juce::String& text)
{
    // The font's kerning adds the spacing after every letter, the last one too.
    const auto spacing = font.getExtraKerningFactor() * font.getHeight();
    return (int) std::ceil (font.getStringWidthFloat (text) - (text.isEmpty() ? 0.0f : spacing));
}

juce::Colour colourOf (hub::PageColour colour)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();

    // green, amber and light are fixed palette constants, and accent follows the current palette.
    // dim, and any value the switch does not return for, falls through to the current palette's
    // textDim.
    switch (colour)
    {
        case hub::PageColour::green:
            return green;
        case hub::PageColour::accent:
            return palette.accent;
        case hub::PageColour::amber:
            return amber;
        case hub::PageColour::light:
            return light;
        case hub::PageColour::dim:
            break;
    }

    return palette.textDim;
}

void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<int> area, juce::Justification justification)
{
    // Candidates are measured with textWidth, so the cut uses the same spacing-corrected width as
    // layout. drawText gets false for its ellipsis flag because the text has already been cut.
    const auto shown = hub::cutToWidth (
        text, area.getWidth(), [&font] (const juce::String& t) { return (float) textWidth (font, t); });
    g.setFont (font);
    g.setColour (colour);
    g.drawText (shown, area, justification, false);
}
} // namespace PageDrawing

using namespace PageDrawing;

namespace
{
juce::Colour accent()
{
    return OmbrixLookAndFeel::currentPalette().accent;
}

juce::Colour textDim()
{
    return OmbrixLookAndFeel::currentPalette().textDim;
}

juce::Colour raised()
{
    return OmbrixLookAndFeel::currentPalette().raised;
}

/** "// " in the accent followed by a text in another colour. */
void drawSlashed (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                  juce::Rectangle<int> area)
{
    const auto slashes = juce::String ("// ");
    // The lead is the slashes' width plus one letter spacing, rounded up, so the text starts where
    // it would in one continuous "// text" string.
    const auto lead =
        textWidth (font, slashes) + (int) std::ceil (font.getExtraKerningFactor() * font.getHeight());
    drawLine (g, slashes, font, accent(), area);
    drawLine (g, text, font, colour, area.withTrimmedLeft (lead));
}
} // namespace

//==============================================================================
SectionLabelBlock::SectionLabelBlock (const juce::String& labelToShow, std::function<juce::String()> right)
    : label (labelToShow)
    , rightText (std::move (right))
{
}

void SectionLabelBlock::paint (juce::Graphics& g)
{
    const auto font = mono (10.0f, 2.0f);
    // The label sits at y 30 inside the block's 47 pixels, 13 pixels high.
    const juce::Rectangle<int> line (0, 30, getWidth(), 13);
    drawLine (g, "// " + label, font, accent(), line);

    // rightText is called on every paint, so the right-hand text is always read live.
    if (rightText != nullptr)
        drawLine (g, rightText(), mono (10.0f, 1.2f), textDim(), line, juce::Justification::centredRight);
}

//==============================================================================
CategoryBlock::CategoryBlock (const juce::String& nameToShow)
    : name (nameToShow)
{
}

void CategoryBlock::paint (juce::Graphics& g)
{
    drawSlashed (g, name, mono (11.0f, 2.0f), textDim(), getLocalBounds());
}

//==============================================================================
KeyValueBlock::KeyValueBlock (const juce::String& keyToShow, std::function<juce::String()> valueToRead,
                              const juce::String& actionText, std::function<void()> action,
                              std::function<bool()> enabled)
    : key (keyToShow)
    , value (std::move (valueToRead))
    , actionEnabled (std::move (enabled))
{
    // Without action text no link is made, and the action and enabled callbacks are dropped.
    if (actionText.isNotEmpty())
    {
        link = std::make_unique<HubLinkButton> (actionText);
        link->onClick = std::move (action);
        addAndMakeVisible (*link);
    }

    // Calling refresh here sets the link's first enabled state before the block is shown.
    refresh();
}

void KeyValueBlock::refresh()
{
    if (link != nullptr && actionEnabled != nullptr)
        link->setEnabled (actionEnabled());

    repaint();
}

void KeyValueBlock::resized()
{
    if (link == nullptr)
        return;

    // Example at width 1200 with a width of 100: x = min(776, 1100) = 776. Below 1112 the link is
    // right-aligned. The vertical centre leaves out the 1-pixel rule: (46 - 1 - 20) / 2 = 12.
    const auto width = link->getIdealWidth() + 8;
    // On wide pages the link stays near its value instead of drifting to the far edge.
    const auto x = getWidth() >= 1112 ? juce::jmin (776, getWidth() - width) : getWidth() - width;
    link->setBounds (x, (getHeight() - 1 - 20) / 2, width, 20);
}

void KeyValueBlock::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();
    // The middle leaves out the bottom rule. The key gets 284 pixels from x 0, and the value
    // starts at 296.
    const auto middle = (getHeight() - 1) / 2;
    drawLine (g, key, mono (10.0f, 1.2f), palette.textDim, {0, middle - 7, 284, 14});

    // The value ends 16 pixels before the link. jmax keeps the width at zero or more on narrow
    // blocks.
    const auto valueRight = link != nullptr ? link->getX() - 16 : getWidth();
    drawLine (g, valueText(), mono (13.0f, 0.26f), palette.text,
              {296, middle - 9, juce::jmax (0, valueRight - 296), 18});

    g.setColour (palette.raised);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//==============================================================================
ButtonRowBlock::ButtonRowBlock (std::vector<Action> buttonActions, const juce::String& mutedText,
                                std::function<void()> mutedAction)
    : actions (std::move (buttonActions))
{
    // buttons[i] pairs with actions[i] by order, and refresh relies on this to find each button's
    // enabled callback.
    for (const auto& action : actions)
    {
        auto button = std::make_unique<HubActionButton> (action.text, action.kind);
        button->onClick = action.onClick;
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }

    if (mutedText.isNotEmpty())
    {
        muted = std::make_unique<HubMutedTextButton> (mutedText);
        muted->onClick = std::move (mutedAction);
        addAndMakeVisible (*muted);
    }

    refresh();
}

void ButtonRowBlock::refresh()
{
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled (actions[i].enabled == nullptr || actions[i].enabled());
}

void ButtonRowBlock::resized()
{
    const auto font = HubActionButton::labelFont();
    auto x = 0;

    for (auto& button : buttons)
    {
        // Widths are measured on the upper-cased text in the label font, plus 36. Example: widths
        // 100 and 80 put buttons at x 0 and 116, and the muted button at 212 + 8 = 220. With no
        // buttons the muted button starts at 0.
        const auto width = textWidth (font, button->getButtonText().toUpperCase()) + 36;
        button->setBounds (x, 8, width, 32);
        x += width + 16;
    }

    if (muted != nullptr)
        muted->setBounds (x + (buttons.empty() ? 0 : 8), 16, juce::jmax (60, muted->getIdealWidth() + 4), 15);
}

// Returns the first button whose text matches exactly.
HubActionButton* ButtonRowBlock::findButton (const juce::String& text)
{
    for (auto& button : buttons)
        if (button->getButtonText() == text)
            return button.get();

    return nullptr;
}

//==============================================================================
TableHeaderBlock::TableHeaderBlock (std::vector<hub::TableColumn> columnsToShow, int gapToUse)
    : columns (std::move (columnsToShow))
    , gap (gapToUse)
{
}

void TableHeaderBlock::paint (juce::Graphics& g)
{
    const auto font = mono (10.0f, 0.8f);
    const auto ranges = hub::columnRanges (columns, getWidth(), gap);

    // Each title sits at y 12 in its column's range and is right-aligned when its column says so.
    for (size_t i = 0; i < columns.size(); ++i)
        drawLine (g, columns[i].title, font, textDim(), {ranges[i].getStart(), 12, ranges[i].getLength(), 14},
                  columns[i].rightAligned ? juce::Justification::centredRight
                                          : juce::Justification::centredLeft);

    g.setColour (raised());
    g.fillRect (0, getHeight() - 1, getWidth(), 1);
}

//==============================================================================
TableRow::TableRow()
{
    // Hover follows the pointer over the row's buttons too.
    addMouseListener (this, true);
}

TableRow::~TableRow()
{
    // Undoes the addMouseListener made in the constructor, which also covered child components.
    removeMouseListener (this);
}

void TableRow::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();

    // Hover counts children, so the fill stays while the pointer is over a button.
    if (isHovered())
        g.fillAll (palette.surface);

    const auto stripe = stripeColour();
    // A transparent stripe still draws in light, so every row shows a stripe. It stops above the
    // bottom rule.
    g.setColour (stripe.isTransparent() ? light : stripe);
    g.fillRect (0, 0, 2, getHeight() - 1);

    g.setColour (palette.raised);
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    // paintRow runs last so the row's texts sit over the fill, stripe and rule.
    paintRow (g);
}

void TableRow::paintOverChildren (juce::Graphics& g)
{
    // Drawn over children so QUEUED covers the spot of the row's buttons, inset by tableInset from
    // the right.
    if (showsQueuedMark())
        drawLine (g, "QUEUED", mono (12.0f, 0.8f), textDim(),
                  getLocalBounds().withTrimmedRight (hub::tableInset), juce::Justification::centredRight);
}

//==============================================================================
SupportBlock::SupportBlock (const juce::String& titleToShow, std::function<juce::String()> subtitleToRead,
                            const juce::String& tagToShow, std::function<void()> actionToRun)
    : title (titleToShow)
    , subtitle (std::move (subtitleToRead))
    , tag (tagToShow)
    , action (std::move (actionToRun))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SupportBlock::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();

    if (isMouseOver (true))
        g.fillAll (palette.surface);

    g.setColour (cardOutline);
    g.drawRect (getLocalBounds(), 1);

    const auto tagFont = mono (12.0f, 0.8f);
    const auto tagWidth = textWidth (tagFont, tag);
    // The text ends 24 pixels left of the tag, and the tag ends 18 pixels from the right edge.
    // Example: at width 600 with tagWidth 60, the tag starts at 522, the text ends at 498 and it
    // gets 480 pixels.
    const auto textRight = getWidth() - 18 - tagWidth - 24;
    drawLine (g, title, mono (13.0f, 0.26f), juce::Colours::white, {18, 18, textRight - 18, 16});
    drawLine (g, subtitleText(), mono (11.0f, 0.8f), palette.textDim, {18, 41, textRight - 18, 14});
    // The area is two pixels wider than the measured tag, so drawLine does not cut it.
    drawLine (g, tag, tagFont, palette.accent, {getWidth() - 18 - tagWidth, 0, tagWidth + 2, getHeight()},
              juce::Justification::centredRight);
}

void SupportBlock::mouseUp (const juce::MouseEvent& event)
{
    // Only a real click released inside the card activates it, so pressing and dragging off the
    // card does nothing.
    if (event.mouseWasClicked() && getLocalBounds().contains (event.getPosition()))
        activate();
}

void SupportBlock::activate()
{
    // A card without an action does nothing when clicked.
    if (action != nullptr)
        action();
}
