/*
 * Draws the four library tabs and turns presses into tab switches, either as a vertical menu under
 * a LIBRARY heading or as a row of words sized to their text. tabArea is the one source of each
 * tab's rectangle, so painting and hit testing in tabAt always agree. Which tab is lit is read
 * from the browser state at paint time rather than stored here, so the list only needs a repaint
 * when that state changes.
 */
#include "samples/components/SampleTabList.h"

#include "samples/components/SamplesPageDrawing.h"
#include "ui/FaceWidgets.h"

namespace hub::samples
{
using namespace pagedraw;

namespace
{
// tabOrder and tabWords are parallel by index and both hold tabCount entries, so one tab index
// picks the same tab and word in each.
const browse::Tab tabOrder[] = {browse::BROWSE, browse::SOUNDS, browse::FAVORITES, browse::PACKS};
const char* const tabWords[] = {"BROWSE", "SOUNDS", "FAVORITES", "PACKS"};

/** The vertical menu's items start below its heading. */
constexpr int menuTop = 24;

/** Each word of the row gets this much room beyond its own width. */
constexpr int rowTabPadding = 28;

// A row word's width is its spaced text width at the same font and tracking paintRowItem draws it
// with, plus the padding; changing one without the other misaligns hit areas with the drawn words.
int rowTabWidth (int index)
{
    return spacedTextWidth (mono (10.5f, 1.6f), tabWords[index], 1.6f) + rowTabPadding;
}
} // namespace

SampleTabList::SampleTabList (SamplesPageState& s)
    : state (s)
{
}

void SampleTabList::setOrientation (Orientation newOrientation)
{
    // Repaints only on a real change; both layouts read their rectangles from tabArea, so nothing
    // else needs updating.
    if (orientation != newOrientation)
    {
        orientation = newOrientation;
        repaint();
    }
}

juce::Rectangle<int> SampleTabList::tabArea (int index) const
{
    // Vertical items stack at a fixed height below the heading, inset 12 px on each side; e.g.
    // index 2 starts at y = 24 + 2 * menuItemHeight.
    if (orientation == Orientation::vertical)
        return {12, menuTop + index * pagerules::menuItemHeight, getWidth() - 24, pagerules::menuItemHeight};

    // Horizontal tabs sit left to right, so a tab's x is the sum of the widths of the tabs before
    // it.
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += rowTabWidth (i);

    return {x, 0, rowTabWidth (index), getHeight()};
}

int SampleTabList::tabAt (juce::Point<int> point) const
{
    for (int i = 0; i < tabCount; ++i)
    {
        const auto area = tabArea (i);
        // Only the coordinate along the list is tested, so a press beside a menu item or anywhere
        // in a row tab's column still picks that tab.
        const auto inside = orientation == Orientation::vertical
                                ? point.y >= area.getY() && point.y < area.getBottom()
                                : point.x >= area.getX() && point.x < area.getRight();
        if (inside)
            return i;
    }

    return -1;
}

bool SampleTabList::isChosen (int index) const
{
    const auto& b = state.browser().state();
    // While a pack is open no tab shows as chosen, not even the one stored in the browser state.
    return b.openPack.isEmpty() && b.tab == tabOrder[index];
}

void SampleTabList::paint (juce::Graphics& g)
{
    if (orientation == Orientation::vertical)
    {
        g.setColour (palette().textMuted);
        drawSpaced (g, "LIBRARY", {12, 0, getWidth() - 24, 20}, 9.0f, 1.8f);
    }

    for (int i = 0; i < tabCount; ++i)
    {
        if (orientation == Orientation::vertical)
            paintMenuItem (g, i);
        else
            paintRowItem (g, i);
    }
}

void SampleTabList::paintMenuItem (juce::Graphics& g, int index)
{
    const auto area = tabArea (index);
    const auto on = isChosen (index);

    if (on)
    {
        g.setColour (cyan.withAlpha (0.08f));
        g.fillRect (area);
        g.setColour (cyan);
        // The chosen item's cyan bar runs down its left edge, inset 7 px top and bottom.
        g.fillRect (area.getX(), area.getY() + 7, 2, area.getHeight() - 14);
    }

    g.setColour (on ? palette().text : palette().textDim);
    drawSpaced (g, tabWords[index], area.withTrimmedLeft (12), 10.5f, 1.6f);
}

void SampleTabList::paintRowItem (juce::Graphics& g, int index)
{
    const auto area = tabArea (index);
    const auto on = isChosen (index);

    g.setColour (on ? palette().text : palette().textDim);
    drawSpaced (g, tabWords[index], area.withTrimmedBottom (3), 10.5f, 1.6f);

    if (on)
    {
        g.setColour (cyan);
        // The underline is as wide as the word: the row padding is taken off, so it stops where
        // the text does.
        g.fillRect (area.getX(), area.getBottom() - 2, area.getWidth() - rowTabPadding, 2);
    }
}

void SampleTabList::mouseDown (const juce::MouseEvent& e)
{
    // Presses outside every tab (index -1) are ignored.
    if (const auto index = tabAt (e.getPosition()); index >= 0)
        state.browser().switchTab (tabOrder[index]);
}
} // namespace hub::samples
