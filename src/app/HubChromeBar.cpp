/*
 * Draws the window's top bar and places its navigation words. The constructor makes one NavWord
 * child per entry of hub::allNavs; each click is passed to onNav. The words stay hidden and the
 * bar lets clicks through until setNavigationVisible turns both on. navWordBounds, used by
 * resized, lays the words out after reserving room on the right for the downloading counter and,
 * from 940 pixels wide, the contact address. paint then draws that counter and address
 * right-aligned in the same space.
 */
#include "app/HubChromeBar.h"

#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
const juce::Colour barFill = OmbrixPalette::hub().background;
const juce::Colour raisedLine = OmbrixPalette::hub().raised;
const juce::Colour accent = OmbrixPalette::hubAccent;
const juce::Colour textDim = OmbrixPalette::hub().textDim;

juce::Font smallFont()
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (11.0f, 1.54f);
}

juce::Font markFont (bool bold)
{
    return OmbrixFontCache::getInstance()->font (bold ? OmbrixFontCache::boldWeight : 0, 12.0f,
                                                 2.16f / 12.0f);
}
} // namespace

HubChromeBar::HubChromeBar()
{
    // On the sign-in screen the bar is only a wordmark over the backdrop; clicks go through it.
    setInterceptsMouseClicks (false, false);

    for (auto nav : hub::allNavs)
    {
        auto word = std::make_unique<NavWord> (nav);
        // The view decides: a lit word whose page already shows does nothing, but MANAGE lit over UPDATES
        // still opens DOWNLOADS.
        word->onClick = [this, nav]
        {
            if (onNav != nullptr)
                onNav (nav);
        };
        addChildComponent (*word);
        words.push_back (std::move (word));
    }

    // Until setActiveNav is called, the first word is the lit one.
    words.front()->setActive (true);
}

HubChromeBar::~HubChromeBar() = default;

void HubChromeBar::setNavigationVisible (bool shouldShow)
{
    navigationVisible = shouldShow;
    // When hidden, the bar and its words pass clicks through to what lies below; when shown, they
    // take them.
    setInterceptsMouseClicks (shouldShow, shouldShow);

    for (auto& word : words)
        word->setVisible (shouldShow);

    resized();
    repaint();
}

void HubChromeBar::setActiveNav (hub::Nav nav)
{
    activeNav = nav;

    for (auto& word : words)
        word->setActive (word->getNav() == nav);
}

void HubChromeBar::setDownloading (int count, juce::Colour colour)
{
    // An unchanged count and colour return early, so repeated reports cost no relayout or repaint.
    if (count == downloading && colour == downloadingColour)
        return;

    downloading = count;
    downloadingColour = colour;
    resized();
    repaint();
}

juce::Rectangle<int> HubChromeBar::navWordBounds (int barWidth, hub::Nav nav)
{
    const auto font = smallFont();
    // The counter's room is reserved from the one-digit text even when nothing downloads, so the
    // words do not move when a count of 1 appears or goes away.
    auto reserved = spacedTextWidth (font, "1 DOWNLOADING", 1.54f);

    // The 940 threshold and the 36-pixel gap match paint, which moves right left by the address
    // width plus 36.
    if (barWidth >= 940)
        reserved += spacedTextWidth (font, contactAddress, 1.54f) + 36;

    const auto start = hub::navWordsStart (barWidth, reserved);
    const auto index = (size_t) nav;
    return {start + hub::navWordOffsets[index], 19, spacedTextWidth (font, hub::navWord (nav), 1.54f) + 1,
            23};
}

void HubChromeBar::resized()
{
    for (auto& word : words)
        word->setBounds (navWordBounds (getWidth(), word->getNav()));
}

void HubChromeBar::paint (juce::Graphics& g)
{
    if (navigationVisible)
    {
        g.fillAll (barFill);
        g.setColour (raisedLine);
        // A one-pixel line on row 47, the last row of the 48-pixel bar.
        g.fillRect (0, 47, getWidth(), 1);
    }

    const auto bold = markFont (true);
    g.setFont (bold);
    g.setColour (juce::Colours::white);
    const auto markWidth = spacedTextWidth (bold, "OMBRIX", 2.16f);
    g.drawText ("OMBRIX", 24, 18, markWidth + 4, 14, juce::Justification::centredLeft, false);
    g.setFont (markFont (false));
    g.setColour (accent);
    // HUB starts 5 pixels after the bold OMBRIX, which begins at x 24.
    g.drawText ("HUB", 24 + markWidth + 5, 18, 60, 14, juce::Justification::centredLeft, false);

    if (! navigationVisible)
        return;

    const auto font = smallFont();
    g.setFont (font);
    // Text is right-aligned from 24 pixels inside the right edge, and right walks leftwards past
    // each item drawn.
    auto right = getWidth() - 24;

    if (getWidth() >= 940)
    {
        const auto width = spacedTextWidth (font, contactAddress, 1.54f);
        g.setColour (textDim);
        g.drawText (contactAddress, right - width, 19, width + 2, 13, juce::Justification::centredLeft,
                    false);
        right -= width + 36;
    }

    if (downloading > 0)
    {
        const auto text = juce::String (downloading) + " DOWNLOADING";
        const auto width = spacedTextWidth (font, text, 1.54f);
        g.setColour (downloadingColour);
        g.drawText (text, right - width, 19, width + 2, 13, juce::Justification::centredLeft, false);
    }
}
