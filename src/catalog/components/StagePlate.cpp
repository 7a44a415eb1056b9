/*
 * Paints the selected product's texts from top to bottom with one running y: a status row at 36,
 * the display name in the lines fitPlateName returns, the tagline, a clipped description, and a
 * facts table anchored to the bottom. setFace stores the record and repaints, and nothing is drawn
 * while the name is empty. actionArea and paint both reserve the 44-point band at the bottom, so
 * the buttons placed there and the separator 16 above it stay aligned.
 */
#include "catalog/components/StagePlate.h"

#include "catalog/components/StageLook.h"
#include "ui/DisplayWords.h"
#include "ui/FaceWidgets.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

using namespace StageLook;


void StagePlate::setFace (const hub::FaceRecord& record)
{
    face = record;
    repaint();
}

juce::Rectangle<int> StagePlate::actionArea() const
{
    // 40 high, starting 44 above the bottom, which leaves 4 below.
    return {0, getHeight() - 44, getWidth(), 40};
}

void StagePlate::paint (juce::Graphics& g)
{
    if (face.name.isEmpty())
        return;

    const auto width = getWidth();
    auto y = 36;
    auto x = 0;
    const auto statusColour = colourOf (face.statusColour, face.accentText, face.productId);
    const auto font = mono (10.0f, 2.0f);
    g.setFont (font);

    if (face.lit)
    {
        g.setColour (statusColour);
        g.fillEllipse ((float) x, (float) y + 3.5f, 6.0f, 6.0f);
        x += 14;
    }

    const auto drawPart = [&] (const juce::String& text, juce::Colour colour)
    {
        // Each part is measured with its 2-pixel letter spacing plus 2, so the next part starts
        // where this one ends.
        const auto w = spacedTextWidth (font, text, 2.0f) + 2;
        g.setColour (colour);
        g.drawText (text, x, y, w + 2, 13, juce::Justification::centredLeft, false);
        x += w;
    };

    drawPart (face.status, statusColour);
    if (face.badge.isNotEmpty())
        drawPart (" / " + face.badge, textDim);

    if (face.formats.isNotEmpty())
        drawPart (" / " + face.formats, textDim);

    y += 36;
    // Lines and size come from fitPlateName, measured with DisplayWords::measure; each line then
    // advances by the display line height for that size.
    const auto name = hub::fitPlateName (face.name, (float) width, &DisplayWords::measure);
    const auto lineHeight = juce::roundToInt (OmbrixFontCache::displayLineHeight (name.size));
    g.setColour (juce::Colours::white);

    for (const auto& line : name.lines)
    {
        DisplayWords::draw (g, line, {0.0f, (float) y, (float) width, name.size}, name.size);
        y += lineHeight;
    }

    y += 20;

    g.setFont (mono (20.0f));
    g.setColour (OmbrixPalette::silver);
    g.drawFittedText (face.tagline, 0, y, width, 56, juce::Justification::topLeft, 2, 1.0f);
    y += 64;

    // Facts are placed from the bottom up: 44 for the action band, 24 for the separator gap, 30
    // per fact and 8 of padding; 3 facts on a 600-high plate start at 434.
    const auto factsTop = getHeight() - 44 - 24 - (int) face.facts.size() * 30 - 8;

    juce::AttributedString description;
    description.setLineSpacing (8.0f);
    description.setWordWrap (juce::AttributedString::byWord);
    description.append (face.description, mono (14.0f), textDim);
    juce::TextLayout layout;
    layout.createLayout (description, (float) width);
    // The description only gets the room above the facts minus 16; jmax keeps it at zero when the
    // texts above reach the facts, and the clip cuts the overflow of the layout.
    const auto room = juce::jmax (0, factsTop - 16 - y);
    g.saveState();
    g.reduceClipRegion (0, y, width, room);
    layout.draw (g, {0.0f, (float) y, (float) width, (float) room});
    g.restoreState();

    y = factsTop;

    for (const auto& [key, value] : face.facts)
    {
        g.setColour (outline.withAlpha (0.6f));
        g.fillRect (0, y, width, 1);
        g.setFont (mono (10.0f, 1.5f));
        g.setColour (textDim);
        g.drawText (key, 0, y + 9, width / 2, 13, juce::Justification::centredLeft, false);
        g.setFont (mono (11.0f, 1.1f));
        g.setColour (light);
        // Values start a third of the way across and align right, cut when too long, while keys
        // take the left half.
        g.drawText (value, width / 3, y + 9, width - width / 3, 13, juce::Justification::centredRight, true);
        y += 30;
    }

    g.setColour (outline);
    g.fillRect (0, getHeight() - 44 - 16, width, 1);
}
