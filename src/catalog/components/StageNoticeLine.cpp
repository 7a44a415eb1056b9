#include "catalog/components/StageNoticeLine.h"

#include "catalog/components/PageBlocks.h"
#include "ui/OmbrixLookAndFeel.h"

using namespace PageDrawing;

namespace
{
juce::Font noticeFont()
{
    return mono (10.0f, 0.8f);
}

/** Where the first of two lines ends: after the last word that fits the width, or, for one word longer
    than the width, wherever the width ends. */
int firstLineEnd (const juce::String& text, const juce::Font& font, int width)
{
    int lastFit = 0;

    for (int i = text.indexOfChar (' '); i > 0; i = text.indexOfChar (i + 1, ' '))
    {
        if (textWidth (font, text.substring (0, i)) > width)
            break;

        lastFit = i;
    }

    if (lastFit > 0)
        return lastFit;

    int end = 1;

    while (end < text.length() && textWidth (font, text.substring (0, end + 1)) <= width)
        ++end;

    return end;
}
} // namespace

StageNoticeLine::StageNoticeLine()
{
    setInterceptsMouseClicks (false, false);
}

void StageNoticeLine::setNotice (const hub::PageNotice& newNotice)
{
    if (newNotice.text == notice.text && newNotice.amber == notice.amber)
        return;

    notice = newNotice;
    repaint();
}

void StageNoticeLine::paint (juce::Graphics& g)
{
    if (notice.text.isEmpty())
        return;

    const auto font = noticeFont();
    const auto colour = notice.amber ? amber : OmbrixLookAndFeel::currentPalette().accent;
    const auto text = "// " + notice.text.toUpperCase();
    const juce::Rectangle<int> first (0, 0, getWidth(), lineHeight);

    if (textWidth (font, text) <= getWidth())
    {
        drawLine (g, text, font, colour, first);
        return;
    }

    // The second line starts under the notice's first word, not under the slashes.
    const auto end = firstLineEnd (text, font, getWidth());
    const auto indent = textWidth (font, "// ") + 1;
    drawLine (g, text.substring (0, end).trimEnd(), font, colour, first);
    drawLine (g, text.substring (end).trimStart(), font, colour,
              {indent, lineHeight, juce::jmax (0, getWidth() - indent), lineHeight});
}
