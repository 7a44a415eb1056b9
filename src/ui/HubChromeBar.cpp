/*
 * Paints the window's top bar: the hub mark and the wordmark, always. A background fill and a 1 px
 * bottom rule are added only while navigation is shown, and clicks pass through the bar unless it
 * is.
 */
#include "ui/HubChromeBar.h"

#include "ui/HubAssetCache.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

HubChromeBar::HubChromeBar()
{
    // On the sign-in screen the bar is only a wordmark over the backdrop; clicks go through it.
    setInterceptsMouseClicks (false, false);
}

void HubChromeBar::setNavigationVisible (bool shouldShow)
{
    navigationVisible = shouldShow;
    // Click interception follows navigation visibility, so the bar blocks clicks beneath it only
    // while navigation shows.
    setInterceptsMouseClicks (shouldShow, shouldShow);
    repaint();
}

void HubChromeBar::paint (juce::Graphics& g)
{
    const auto palette = OmbrixLookAndFeel::currentPalette();

    if (navigationVisible)
    {
        g.fillAll (palette.background);
        g.setColour (palette.outline);
        g.fillRect (getLocalBounds().removeFromBottom (1));
    }

    // The content has a 24 px inset on each side. The 16 px square mark is centred vertically,
    // then a 10 px gap comes before the wordmark.
    auto area = getLocalBounds().reduced (24, 0);
    drawHubMark (g, area.removeFromLeft (16).withSizeKeepingCentre (16, 16).toFloat(), palette.accent);
    area.removeFromLeft (10);

    g.setFont (OmbrixFontCache::displayFont (13.0f));
    g.setColour (palette.text);
    g.drawText (wordmark, area, juce::Justification::centredLeft, false);
}
