/*
 * Lays out and draws the side rail from the page view's rail sections, and turns presses into
 * browse-state changes. layoutHeight() rebuilds the hit list, one rectangle per item pointing into
 * the view's rail. It must run for the current view and width before paint() or mouseDown(), since
 * both walk that list. paint() advances its own y with the same spacing so headings land between
 * the hits. A press checks the CLEAR ALL link first, then the hits, and choose() maps the pressed
 * item to one browser action.
 */
#include "samples/components/SamplesRail.h"

#include "samples/components/SamplesPageDrawing.h"
#include "ui/FaceWidgets.h"

namespace hub::samples
{
using namespace pagedraw;

SamplesRail::SamplesRail (SamplesPageState& s)
    : state (s)
{
}

int SamplesRail::layoutHeight()
{
    hits.clear();
    // Heights here mirror paintHeading: a heading takes 14 + 20 = 34 and a chip label takes 20, so
    // painted headings line up with these rectangles.
    int y = 8;
    // Leaves a 12-pixel margin on each side.
    const auto w = getWidth() - 24;

    for (const auto& section : state.view().rail)
    {
        if (section.heading.isNotEmpty())
            y += 34;

        if (section.chips)
        {
            y += 20;
            int x = 12;
            for (size_t i = 0; i < section.items.size(); ++i)
            {
                const auto cw = chipWidth (section.items[i].text);
                // Chips wrap when the next one would pass the right margin, and rows are 30 apart
                // (24 tall plus 6). Take w 200 with widths 80, 80 and 50: the first two sit at x
                // 12 and 98. The third would end at 234, which is past 212, so it wraps to x 12 on
                // the next row.
                if (x + cw > 12 + w)
                {
                    x = 12;
                    y += 30;
                }
                // Stores a pointer into the view's items, which stays valid only until that rail
                // is rebuilt.
                hits.push_back ({{x, y, cw, 24}, &section.items[i], true});
                x += cw + 6;
            }
            // The last chip row's 24 plus a 10-pixel gap, matching paint's "bottom + 10".
            y += 34;
        }
        else
        {
            // Pack rows are 44 tall to hold the name line and the count line beneath it; other
            // rows are 28.
            const auto itemH = section.heading == "ALL PACKS" ? 44 : 28;
            for (const auto& item : section.items)
            {
                hits.push_back ({{12, y, w, itemH}, &item, false});
                y += itemH;
            }
            y += 6;
        }
    }

    // Adds room for the footer, which paint draws 8 pixels below the last section.
    return y + 40;
}

int SamplesRail::paintHeading (juce::Graphics& g, const RailSection& section, int y, int w)
{
    if (section.heading.isNotEmpty())
    {
        y += 14;
        g.setColour (palette().textMuted);
        drawSpaced (g, section.heading, {12, y, w, 14}, 9.0f, 1.8f);

        // The CLEAR ALL area is recorded only when the link is drawn and otherwise keeps its last
        // value, so mouseDown checks anyFilterActive again.
        if (section.heading == "FILTERS" && state.browser().state().anyFilterActive())
        {
            g.setColour (cyan);
            drawSpaced (g, "CLEAR ALL", {12, y, w, 14}, 9.0f, 1.4f, juce::Justification::centredRight);
            // The press area is the rightmost 80 pixels, a little taller than the text.
            clearAll = {12 + w - 80, y - 4, 80, 22};
        }

        y += 20;
    }

    if (section.chips)
    {
        g.setColour (palette().textDim);
        drawSpaced (g, section.label, {12, y, w, 14}, 9.0f, 1.2f);
        y += 20;
    }

    return y;
}

void SamplesRail::paintItem (juce::Graphics& g, const Hit& hit)
{
    const auto& item = *hit.item;
    const auto area = hit.area;

    // Chips are outlined boxes. Pack rows (those with a packId) show the name over the count, with
    // a tinted fill and an accent bar when lit. Other rows put the count at the right, with 44
    // pixels kept clear for it.
    if (hit.chip)
    {
        g.setColour (item.lit ? palette().text : palette().outline);
        g.drawRect (area.toFloat(), 1.0f);
        g.setColour (item.lit ? palette().text : palette().textDim);
        drawSpaced (g, item.text, area, 9.5f, 1.0f, juce::Justification::centred);
    }
    else if (item.packId.isNotEmpty())
    {
        if (item.lit)
        {
            g.setColour (cyan.withAlpha (0.08f));
            g.fillRect (area);
            g.setColour (cyan);
            g.fillRect (area.getX(), area.getY() + 6, 2, area.getHeight() - 12);
        }
        g.setColour (item.lit ? palette().text : palette().textDim);
        // The name sits in the top 22 pixels, nudged down 4; the count goes in the 16 pixels
        // below.
        drawSpaced (g, item.text, area.withTrimmedLeft (10).withHeight (22).translated (0, 4), 10.0f, 1.2f);
        g.setColour (palette().textMuted);
        drawSpaced (g, item.count, area.withTrimmedLeft (10).withTrimmedTop (22).withHeight (16), 8.5f, 1.0f);
    }
    else
    {
        if (item.lit)
        {
            g.setColour (cyan);
            g.fillRect (area.getX(), area.getY() + 7, 2, area.getHeight() - 14);
        }
        g.setColour (item.lit ? palette().text : palette().textDim);
        drawSpaced (g, item.text, area.withTrimmedLeft (10).withTrimmedRight (44), 10.0f, 1.2f);
        g.setColour (palette().textMuted);
        drawSpaced (g, item.count, area.withTrimmedRight (2), 9.5f, 1.0f, juce::Justification::centredRight);
    }
}

void SamplesRail::paint (juce::Graphics& g)
{
    const auto& view = state.view();
    int y = 8;
    const auto w = getWidth() - 24;
    auto hit = hits.begin();

    for (const auto& section : view.rail)
    {
        y = paintHeading (g, section, y, w);

        // Hits are consumed in step with each section's item count, which relies on layoutHeight
        // having made one hit per item in the same order.
        for (size_t i = 0; i < section.items.size() && hit != hits.end(); ++i, ++hit)
            paintItem (g, *hit);

        // The next heading starts below the section's last hit, as layoutHeight spaced it.
        if (section.chips)
            y = (hit != hits.begin() ? std::prev (hit)->area.getBottom() : y) + 10;
        else if (! section.items.empty())
            y = std::prev (hit)->area.getBottom() + 6;
    }

    g.setColour (palette().textMuted);
    drawSpaced (g, view.railFooter, {12, y + 8, w, 14}, 9.0f, 1.6f);
}

void SamplesRail::mouseDown (const juce::MouseEvent& e)
{
    // Checked first, and only while a filter is active, because the stored area may be left over
    // from an earlier paint.
    if (clearAll.contains (e.getPosition()) && state.browser().state().anyFilterActive())
    {
        state.browser().clearFilters();
        return;
    }

    for (const auto& hit : hits)
    {
        // The first hit that contains the point wins.
        if (hit.area.contains (e.getPosition()))
        {
            choose (*hit.item);
            return;
        }
    }
}

void SamplesRail::choose (const RailItem& pressed)
{
    const auto item = pressed; // copied: the choice rebuilds the rail
    auto& browser = state.browser();

    // Fields are tested in this order: source, chip group, all samples, category, tag, then pack.
    // An item with several set acts only on the first. A pack opens only when onOpenPack is set;
    // otherwise that press does nothing.
    if (item.source >= 0)
        browser.chooseSource (item.source);
    else if (item.group.isNotEmpty())
        browser.chooseRailChip (item.group, item.value);
    else if (item.isAllSamples)
    {
        // ALL SAMPLES toggles every category once, looping over a copy of the category list taken
        // before the loop.
        for (const auto& c : juce::StringArray (browser.state().categories))
            browser.toggleCategory (c);
    }
    else if (item.category.isNotEmpty())
        browser.toggleCategory (item.category);
    else if (item.tag.isNotEmpty())
        browser.chooseTag (item.tag);
    else if (item.packId.isNotEmpty() && onOpenPack != nullptr)
        onOpenPack (item.packId);
}

int SamplesRail::chipWidth (const juce::String& text)
{
    // The spaced text width plus 18 pixels of padding, in the same font paintItem uses for chip
    // text.
    return spacedTextWidth (mono (9.5f, 1.0f), text, 1.0f) + 18;
}
} // namespace hub::samples
