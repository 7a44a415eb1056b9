/*
 * Implements the toolbar's widgets: the search field, the SORT button and the filter band.
 * SearchField draws its own sunken frame and magnifier around a TextEditor whose background and
 * outline are blanked by NoWell, and it offers Escape to onEscape before the editor sees it.
 * FilterBand keeps one ChipButton per chip and asks pagerules::chipRow where each one fits. It
 * hides chips that do not fit and shows a "+N" chip in their place. Clicks report either the
 * chip's index or the first hidden index, together with the clicked chip's bounds.
 */
#include "samples/components/SamplesToolbar.h"

#include "samples/components/SamplesPageDrawing.h"
#include "ui/OmbrixFontCache.h"

namespace hub::samples
{
using namespace pagedraw;

bool SearchField::FieldEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is consumed only when onEscape is set and returns true; otherwise the editor handles
    // the key as usual.
    if (key == juce::KeyPress::escapeKey && onEscape != nullptr && onEscape())
        return true;

    return juce::TextEditor::keyPressed (key);
}

SearchField::SearchField()
{
    // NoWell blanks the editor's own background and outline so the frame drawn in paint() shows
    // through.
    editor.setLookAndFeel (&noWell);
    editor.setFont (OmbrixFontCache::getInstance()->font (0, 13.0f));
    editor.setColour (juce::TextEditor::textColourId, palette().text);
    editor.setColour (juce::TextEditor::highlightColourId, cyan.withAlpha (0.3f));
    editor.setColour (juce::CaretComponent::caretColourId, cyan);
    // No left indent, since resized() already leaves room for the magnifier; 11 is the top indent.
    editor.setIndents (0, 11);
    editor.setDescription ("the search box");
    editor.setTitle ("Search");
    // Focusing keeps the caret and text as they are instead of selecting everything.
    editor.setSelectAllWhenFocused (false);
    addAndMakeVisible (editor);
}

SearchField::~SearchField()
{
    // noWell is declared after editor, so it is destroyed first; clearing the look and feel here
    // keeps the editor from pointing at a destroyed object.
    editor.setLookAndFeel (nullptr);
}

void SearchField::setPlaceholder (const juce::String& text)
{
    editor.setTextToShowWhenEmpty (text, palette().textMuted);
}

void SearchField::paint (juce::Graphics& g)
{
    // Square-cornered like every other field of the hub; the outline on the edge's whole pixels.
    const auto area = getLocalBounds().toFloat();
    g.setColour (palette().sunken);
    g.fillRect (area);
    // hasKeyboardFocus(true) also counts the editor's children, so the outline lights whenever
    // typing goes into the field.
    g.setColour (editor.hasKeyboardFocus (true) ? cyan.withAlpha (0.7f) : palette().outline);
    g.drawRect (area, 1.0f);

    // The magnifier.
    const auto c = juce::Point<float> (20.0f, (float) getHeight() * 0.5f - 1.0f);
    g.setColour (palette().textDim);
    // The magnifier is centred 20 pixels in and 1 pixel above the middle: an 11-pixel ring and a
    // short diagonal handle, all left of the editor's 36-pixel inset.
    g.drawEllipse (c.x - 5.5f, c.y - 5.5f, 11.0f, 11.0f, 1.4f);
    g.drawLine (c.x + 4.0f, c.y + 4.0f, c.x + 8.0f, c.y + 8.0f, 1.6f);
}

void SearchField::resized()
{
    editor.setBounds (getLocalBounds().withTrimmedLeft (36).withTrimmedRight (8));
}

//==============================================================================
SortControl::SortControl()
    : juce::Button ("SORT")
{
}

void SortControl::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto area = getLocalBounds().toFloat();
    // Hover raises the fill, and pressing dims both texts to 70% alpha.
    g.setColour (highlighted ? palette().raised : palette().surface);
    g.fillRect (area);
    g.setColour (palette().outline);
    g.drawRect (area, 1.0f);
    g.setColour (palette().textMuted.withAlpha (down ? 0.7f : 1.0f));
    drawSpaced (g, "SORT", getLocalBounds().withTrimmedLeft (14), 10.0f, 1.2f);
    g.setColour (palette().text.withAlpha (down ? 0.7f : 1.0f));
    // The current label starts 60 pixels in, to the right of the fixed SORT word.
    drawSpaced (g, label, getLocalBounds().withTrimmedLeft (60).withTrimmedRight (10), 10.0f, 1.2f);
}

//==============================================================================
FilterBand::FilterBand()
{
    more.onClick = [this]
    {
        if (onMore != nullptr)
            onMore (placed.firstHidden, more.getBounds());
    };
    // Added hidden; resized() shows it only while some chip does not fit.
    addChildComponent (more);
}

void FilterBand::keepButtonCount (size_t count)
{
    // Buttons are removed and added only at the end, so each remaining button keeps the index its
    // click lambda captured.
    while (buttons.size() > count)
        buttons.pop_back();

    while (buttons.size() < count)
    {
        const auto index = (int) buttons.size();
        auto button = std::make_unique<ChipButton> ("");
        // The button is looked up by index at click time. The index stays in range because a
        // button and its lambda are removed together.
        button->onClick = [this, index]
        {
            if (onChip != nullptr)
                onChip (index, buttons[(size_t) index]->getBounds());
        };
        addAndMakeVisible (*button);
        buttons.push_back (std::move (button));
    }
}

void FilterBand::setChips (const std::vector<Chip>& chips)
{
    keepButtonCount (chips.size());
    lit.clear();

    for (size_t i = 0; i < chips.size(); ++i)
    {
        // Chips that open a panel get the arrow appended, and lit records each chip's state for
        // the "+N" chip.
        auto text = chips[i].text;

        if (chips[i].panel != browse::noPanel)
            text += panelArrow();

        buttons[i]->setButtonText (text);
        buttons[i]->setSelected (chips[i].lit);
        lit.push_back (chips[i].lit);
    }

    // Lays the chips out again at once, since their text widths may have changed.
    resized();
}

ChipButton* FilterBand::chip (int index)
{
    return index >= 0 && index < (int) buttons.size() ? buttons[(size_t) index].get() : nullptr;
}

juce::String FilterBand::panelArrow()
{
    // Two spaces, then a glyph given as UTF-8 bytes.
    return utf8 ("  \xe2\x96\xbe");
}

juce::String FilterBand::moreText (int hidden)
{
    return pagerules::moreChipText (hidden) + panelArrow();
}

void FilterBand::resized()
{
    std::vector<int> widths;
    for (auto& button : buttons)
        widths.push_back (button->preferredWidth());

    // The callback sets the "+N" text for a trial hidden count and returns its width, so chipRow
    // can reserve space for it.
    placed = pagerules::chipRow (widths, getWidth(), getHeight(),
                                 [this] (int hidden)
                                 {
                                     more.setButtonText (moreText (hidden));
                                     return more.preferredWidth();
                                 });

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        buttons[i]->setBounds (placed.chips[i]);
        // A chip that chipRow gives an empty rectangle is one of the hidden ones.
        buttons[i]->setVisible (! placed.chips[i].isEmpty());
    }

    // The "+N" chip is lit while a filter it holds is on, so an active filter never hides.
    bool holdsLit = false;
    // Scans only when firstHidden is 0 or more. For example, lit {off, off, on, off} with
    // firstHidden 2 lights the "+N" chip.
    for (int i = juce::jmax (0, placed.firstHidden); placed.firstHidden >= 0 && i < (int) lit.size(); ++i)
        holdsLit = holdsLit || lit[(size_t) i];

    // Set again with the final count, because the callback may have left a trial count in the
    // text.
    more.setButtonText (moreText (placed.hiddenCount()));
    more.setSelected (holdsLit);
    more.setBounds (placed.more);
    more.setVisible (placed.hiddenCount() > 0);
}
} // namespace hub::samples
