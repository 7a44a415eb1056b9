/*
 * Shows grouped rows, each a clickable RailRow, over a blurred scene picture. setGroups updates
 * the existing rows in place when the groups' signature matches the last one, and otherwise
 * rebuilds every row and lays them out again. resized, paint and preferredHeight walk the groups
 * in the same order with the same rowHeight and emptyHeight, so those heights must agree among
 * them. Clicks pass the row's id to onSelect, the retry button calls onRetry, and setSceneProduct
 * chooses whose blurred scene paint draws.
 */
#include "catalog/components/StageRail.h"

#include "catalog/components/StageLook.h"
#include "downloads/SceneCache.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"

using namespace StageLook;

namespace
{

constexpr int groupHeaderHeight = 41;

int rowHeight (const hub::RailRowData& row)
{
    // A negative progress means no bar; any progress of 0 or more makes the row 2 taller for the
    // bar.
    return row.progress >= 0.0 ? 56 : 54;
}
} // namespace

RailRow::RailRow (const hub::RailRowData& rowData)
    : FaceButton (rowData.name)
    , data (rowData)
{
}

void RailRow::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void RailRow::paintButton (juce::Graphics& g, bool, bool)
{
    // A row without its own product colour uses the accent.
    const auto colour = productColourOr (data.accentText, data.id, accent);
    auto area = getLocalBounds();

    // The hover fill and the selected fill stack; a selected row draws raised over the hover fill,
    // with a 2-wide colour bar inset by 8 at the top and bottom.
    if (hoverAmount() > 0.0f)
    {
        g.setColour (surface.withAlpha (hoverAmount()));
        g.fillRect (area);
    }

    if (selected)
    {
        g.setColour (raised);
        g.fillRect (area);
        g.setColour (colour);
        g.fillRect (area.getX(), area.getY() + 8, 2, area.getHeight() - 16);
    }

    auto inner = area.reduced (16, 0);
    const auto top = 11;

    auto wordFont = mono (10.0f, 1.0f);
    // The word is right-aligned, and its measured width decides where the name must stop.
    const auto wordWidth = spacedTextWidth (wordFont, data.word, 1.0f) + 2;
    g.setFont (wordFont);
    g.setColour (colourOf (data.wordColour, data.accentText, data.id));
    g.drawText (data.word, inner.getRight() - wordWidth, top + 2, wordWidth, 13,
                juce::Justification::centredRight, false);

    auto nameRight = inner.getRight() - wordWidth - 8;

    if (data.freeTag)
    {
        // A 40 by 18 FREE tag sits left of the word and moves the name's right edge 8 further left
        // of the tag.
        const juce::Rectangle<int> tag (nameRight - 40, top - 1, 40, 18);
        g.setColour (colour);
        g.fillRect (tag);
        g.setFont (OmbrixFontCache::getInstance()->medium (9.0f, 1.26f / 9.0f));
        g.setColour (ink);
        g.drawText ("FREE", tag, juce::Justification::centred, false);
        nameRight = tag.getX() - 8;
    }

    g.setFont (mono (13.0f, 0.26f));
    g.setColour (selected || isOver() ? light : light.withAlpha (0.82f));
    g.drawText (data.name, inner.getX(), top, nameRight - inner.getX(), 17, juce::Justification::centredLeft,
                true);

    g.setFont (mono (10.0f, 1.2f));
    g.setColour (textDim);
    g.drawText (data.secondLine, inner.getX(), top + 21, inner.getWidth(), 13,
                juce::Justification::centredLeft, true);

    if (data.progress >= 0.0)
    {
        const auto bar = juce::Rectangle<int> (inner.getX(), getHeight() - 8, inner.getWidth(), 2);
        g.setColour (raised.brighter (0.2f));
        g.fillRect (bar);
        g.setColour (colour);
        // progress is used as a fraction of the bar: 0.5 on a 300-wide bar fills 150.
        g.fillRect (bar.withWidth (juce::roundToInt (bar.getWidth() * data.progress)));
    }
}

//==============================================================================
void RailRow::setData (const hub::RailRowData& newData)
{
    data = newData;
    repaint();
}

StageRail::StageRail()
{
    addChildComponent (retryButton);
    retryButton.onClick = [this]
    {
        // onRetry may be unset, so it is checked before the call.
        if (onRetry != nullptr)
            onRetry();
    };
}

int StageRail::emptyHeight (const hub::RailGroupData& group)
{
    // Only a group with no rows adds space: room down to the retry button plus 16 when it offers
    // retry, otherwise 40 for the headline and detail.
    if (! group.rows.empty())
        return 0;

    return group.empty.offersRetry ? retryY + retryHeight + 16 : 40;
}

void StageRail::setGroups (const std::vector<hub::RailGroupData>& newGroups, const juce::String& selectedId)
{
    // railSignature summarises the groups; a match with the last one is taken to mean the same
    // rows in the same places.
    const auto signature = hub::railSignature (newGroups);

    // Same rows in the same places (a download moving on, a status word changing): refresh them in place.
    if (signature == lastSignature && ! rows.empty())
    {
        groups = newGroups;
        size_t index = 0;

        for (const auto& group : groups)
            for (const auto& data : group.rows)
                if (index < rows.size())
                {
                    // The index check keeps the walk inside rows if the groups hold more rows than
                    // were built.
                    rows[index]->setData (data);
                    rows[index++]->setSelected (data.id == selectedId);
                }

        // These counters record how often each path runs.
        ++refreshesInPlace;
        repaint();
        return;
    }

    lastSignature = signature;
    groups = newGroups;
    // Destroying the old rows removes them from this component before the new rows are added.
    rows.clear();
    ++rebuilds;

    for (const auto& group : groups)
        for (const auto& data : group.rows)
        {
            auto row = std::make_unique<RailRow> (data);
            row->setSelected (data.id == selectedId);
            // The id is copied into the click handler because data refers into groups, which a
            // later setGroups replaces.
            const auto id = data.id;
            row->onClick = [this, id]
            {
                if (onSelect != nullptr)
                    onSelect (id);
            };
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }

    // The new rows have no bounds until resized places them.
    resized();
    repaint();
}

RailRow* StageRail::findRow (const juce::String& id)
{
    // A linear search by id; nullptr when no row matches.
    for (auto& row : rows)
        if (row->getData().id == id)
            return row.get();

    return nullptr;
}

int StageRail::preferredHeight() const
{
    // 12 covers the 6-point start that resized and paint use, plus 6 below the last group.
    int height = 12;

    for (const auto& group : groups)
    {
        height += groupHeaderHeight + emptyHeight (group);

        for (const auto& row : group.rows)
            height += rowHeight (row);
    }

    return height;
}

void StageRail::resized()
{
    int y = 6;
    size_t index = 0;
    bool retryShown = false;

    for (const auto& group : groups)
    {
        y += groupHeaderHeight;

        // Only the first empty group that offers retry gets the single button; later ones keep
        // their space but show no button.
        if (group.rows.empty() && group.empty.offersRetry && ! retryShown)
        {
            retryButton.setBounds (16, y + retryY, retryButton.preferredWidth(), retryHeight);
            retryShown = true;
        }

        y += emptyHeight (group);

        for (const auto& data : group.rows)
        {
            const auto h = rowHeight (data);

            if (index < rows.size())
                rows[index++]->setBounds (1, y, getWidth() - 2, h);

            y += h;
        }
    }

    // Hidden when no group placed it, so a position left from an earlier layout never shows.
    retryButton.setVisible (retryShown);
}

void StageRail::setSceneProduct (const juce::String& id)
{
    if (id != sceneProduct)
    {
        sceneProduct = id;
        repaint();
    }
}

void StageRail::paint (juce::Graphics& g)
{
    // The blurred scene, taken from the same region of the page as the backdrop behind the rail.
    if (auto* page = getParentComponent(); page != nullptr && sceneProduct.isNotEmpty())
    {
        const auto blurred =
            hub::SceneCache::instance().blurredPicture (sceneProduct, hub::ui::largestScenePixels());

        if (blurred.isValid())
        {
            auto* viewport = findParentComponentOfClass<juce::Viewport>();
            // The picture spans the viewport's visible area, or the page when there is no
            // viewport, mapped into the rail's coordinates, so the rail shows the part of the
            // scene that lies behind it.
            const auto pageArea = viewport != nullptr ? viewport->getLocalBounds() : page->getLocalBounds();
            const auto pageInRail =
                viewport != nullptr ? getLocalArea (viewport, pageArea) : getLocalArea (page, pageArea);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (blurred, pageInRail.toFloat(), juce::RectanglePlacement::fillDestination);
        }
    }

    // At 0.74 alpha the surface lets the blurred scene show through.
    g.setColour (surface.withAlpha (0.74f));
    g.fillRect (getLocalBounds());
    g.setColour (outline);
    g.drawRect (getLocalBounds(), 1);

    int y = 6;

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto& group = groups[i];

        // Groups after the first get a separator line above their header.
        if (i > 0)
        {
            g.setColour (outline);
            g.fillRect (16, y, getWidth() - 32, 1);
        }

        g.setFont (mono (10.0f, 2.0f));
        g.setColour (accent);
        g.drawText ("// " + group.title, 16, y + 16, getWidth() - 32, 13, juce::Justification::centredLeft,
                    false);
        g.setColour (textDim);
        g.drawText (group.count, 16, y + 16, getWidth() - 32, 13, juce::Justification::centredRight, false);
        y += groupHeaderHeight;

        if (group.rows.empty())
        {
            const auto& empty = group.empty;
            g.setFont (mono (10.0f, 1.2f));
            // Empty texts are passed, so a product colour here falls back to textDim.
            g.setColour (colourOf (empty.headlineColour, {}, {}));
            g.drawText (empty.headline, 16, y + emptyTextY, getWidth() - 32, 13,
                        juce::Justification::centredLeft, true);
            g.setColour (textDim);
            g.drawFittedText (empty.detail, 16, y + detailY, getWidth() - 32, 2 * 14,
                              juce::Justification::topLeft, 2, 1.0f);
            y += emptyHeight (group);
        }

        // Rows paint themselves as children; y only moves past them here so the next header lines
        // up with the layout in resized.
        for (const auto& row : group.rows)
            y += rowHeight (row);
    }
}
