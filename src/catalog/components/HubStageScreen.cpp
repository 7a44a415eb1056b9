#include "catalog/components/HubStageScreen.h"

#include "catalog/StageFacts.h"
#include "core/LogRedaction.h"
#include "downloads/SceneCache.h"
#include "platform/DesktopLauncher.h"
#include "platform/Platform.h"

#include "ui/DisplayWords.h"
#include "ui/DrawnPictureSizes.h"
#include "ui/OmbrixColours.h"
#include "ui/OmbrixFontCache.h"
#include "ui/OmbrixLookAndFeel.h"

namespace
{
const juce::Colour accent = OmbrixPalette::hubAccent;
const juce::Colour green = OmbrixPalette::green;
const juce::Colour amber = OmbrixPalette::amber;
const juce::Colour red = OmbrixPalette::red;
const juce::Colour textDim = OmbrixPalette::hub().textDim;
const juce::Colour light = OmbrixPalette::hub().text;
const juce::Colour ink = OmbrixPalette::hub().sunken;
const juce::Colour outline = OmbrixPalette::hub().outline;
const juce::Colour surface = OmbrixPalette::hub().surface;
const juce::Colour raised = OmbrixPalette::hub().raised;
const juce::Colour background = OmbrixPalette::hub().background;

constexpr int railWidth = 272;
constexpr int groupHeaderHeight = 41;

// The largest the pictures are drawn, in points, by the layout below: the face is at most 430 wide and
// its picture box at most 9/16 * 1.6 of that high; a shelf tile's cover takes at most 9/20 of a 530-wide
// tile, 176 high.
constexpr hub::PictureSize largestFaceArtwork{430, 387};
constexpr hub::PictureSize largestShelfCover{238, 176};

juce::Font mono (float size, float spacing = 0.0f)
{
    return OmbrixFontCache::getInstance()->monoWithSpacing (size, spacing);
}

juce::Colour productColourOr (const juce::String& accentText, const juce::String& id, juce::Colour fallback)
{
    return OmbrixColours::productColour (accentText, id, fallback);
}

juce::Colour colourOf (hub::StageColour colour, const juce::String& accentText, const juce::String& id)
{
    switch (colour)
    {
        case hub::StageColour::product:
            return productColourOr (accentText, id, textDim);
        case hub::StageColour::amber:
            return amber;
        case hub::StageColour::green:
            return green;
        case hub::StageColour::accent:
            return accent;
        case hub::StageColour::red:
            return red;
        case hub::StageColour::dim:
            return textDim;
    }

    return textDim;
}

int rowHeight (const hub::RailRowData& row)
{
    return row.progress >= 0.0 ? 56 : 54;
}
} // namespace

//==============================================================================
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
    const auto colour = productColourOr (data.accentText, data.id, accent);
    auto area = getLocalBounds();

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
    const auto wordWidth = spacedTextWidth (wordFont, data.word, 1.0f) + 2;
    g.setFont (wordFont);
    g.setColour (colourOf (data.wordColour, data.accentText, data.id));
    g.drawText (data.word, inner.getRight() - wordWidth, top + 2, wordWidth, 13,
                juce::Justification::centredRight, false);

    auto nameRight = inner.getRight() - wordWidth - 8;

    if (data.freeTag)
    {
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
        if (onRetry != nullptr)
            onRetry();
    };
}

int StageRail::emptyHeight (const hub::RailGroupData& group)
{
    if (! group.rows.empty())
        return 0;

    return group.empty.offersRetry ? retryY + retryHeight + 16 : 40;
}

void StageRail::setGroups (const std::vector<hub::RailGroupData>& newGroups, const juce::String& selectedId)
{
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
                    rows[index]->setData (data);
                    rows[index++]->setSelected (data.id == selectedId);
                }

        ++refreshesInPlace;
        repaint();
        return;
    }

    lastSignature = signature;
    groups = newGroups;
    rows.clear();
    ++rebuilds;

    for (const auto& group : groups)
        for (const auto& data : group.rows)
        {
            auto row = std::make_unique<RailRow> (data);
            row->setSelected (data.id == selectedId);
            const auto id = data.id;
            row->onClick = [this, id]
            {
                if (onSelect != nullptr)
                    onSelect (id);
            };
            addAndMakeVisible (*row);
            rows.push_back (std::move (row));
        }

    resized();
    repaint();
}

RailRow* StageRail::findRow (const juce::String& id)
{
    for (auto& row : rows)
        if (row->getData().id == id)
            return row.get();

    return nullptr;
}

int StageRail::preferredHeight() const
{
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
            const auto pageArea = viewport != nullptr ? viewport->getLocalBounds() : page->getLocalBounds();
            const auto pageInRail =
                viewport != nullptr ? getLocalArea (viewport, pageArea) : getLocalArea (page, pageArea);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (blurred, pageInRail.toFloat(), juce::RectanglePlacement::fillDestination);
        }
    }

    g.setColour (surface.withAlpha (0.74f));
    g.fillRect (getLocalBounds());
    g.setColour (outline);
    g.drawRect (getLocalBounds(), 1);

    int y = 6;

    for (size_t i = 0; i < groups.size(); ++i)
    {
        const auto& group = groups[i];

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
            g.setColour (colourOf (empty.headlineColour, {}, {}));
            g.drawText (empty.headline, 16, y + emptyTextY, getWidth() - 32, 13,
                        juce::Justification::centredLeft, true);
            g.setColour (textDim);
            g.drawFittedText (empty.detail, 16, y + detailY, getWidth() - 32, 2 * 14,
                              juce::Justification::topLeft, 2, 1.0f);
            y += emptyHeight (group);
        }

        for (const auto& row : group.rows)
            y += rowHeight (row);
    }
}

//==============================================================================
void StagePlate::setFace (const hub::FaceRecord& record)
{
    face = record;
    repaint();
}

juce::Rectangle<int> StagePlate::actionArea() const
{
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

    const auto factsTop = getHeight() - 44 - 24 - (int) face.facts.size() * 30 - 8;

    juce::AttributedString description;
    description.setLineSpacing (8.0f);
    description.setWordWrap (juce::AttributedString::byWord);
    description.append (face.description, mono (14.0f), textDim);
    juce::TextLayout layout;
    layout.createLayout (description, (float) width);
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
        g.drawText (value, width / 3, y + 9, width - width / 3, 13, juce::Justification::centredRight, true);
        y += 30;
    }

    g.setColour (outline);
    g.fillRect (0, getHeight() - 44 - 16, width, 1);
}

//==============================================================================
void StageFace::setProduct (const juce::String& productName, juce::Colour productColour, bool isPack,
                            const juce::String& pictureCaption)
{
    name = productName;
    colour = productColour;
    pack = isPack;
    caption = pictureCaption;
    repaint();
}

void StageFace::setArtwork (hub::ArtworkCache* cacheToUse, const juce::String& url)
{
    if (cache == cacheToUse && artworkUrl == url)
        return;

    cache = cacheToUse;
    artworkUrl = url;
    repaint();
}

juce::Rectangle<float> StageFace::boxFor (float aspect) const
{
    // As wide as the face and at most as high; pictures taller than this are letterboxed over their
    // backdrop.
    const auto w = (float) getWidth();
    const auto tallest = juce::jmin ((float) getHeight() - 40.0f, w * 9.0f / 16.0f * 1.6f);
    const auto h = juce::jmin (tallest, w / juce::jmax (0.1f, aspect));
    return {0.0f, (float) getHeight() - 40.0f - h, w, h};
}

void StageFace::paint (juce::Graphics& g)
{
    lastDrawnArtwork = false;

    if (name.isEmpty())
        return;

    if (cache != nullptr && artworkUrl.isNotEmpty() && ! cache->hasFailed (artworkUrl))
    {
        const auto picture = cache->image (artworkUrl, hub::ui::inPixels (largestFaceArtwork, *this));

        if (picture.isValid())
        {
            paintArtwork (g, picture, cache->backdrop (artworkUrl));
            lastDrawnArtwork = true;
            return;
        }

        if (cache->isLoading (artworkUrl))
        {
            paintLoading (g);
            return;
        }
    }

    paintPlaceholder (g);
}

void StageFace::paintArtwork (juce::Graphics& g, const juce::Image& picture, const juce::Image& backdrop)
{
    const auto aspect = (float) picture.getWidth() / (float) juce::jmax (1, picture.getHeight());
    const auto box = boxFor (aspect);

    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 32, {0, 24})
        .drawForRectangle (g, box.toNearestInt());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backdrop.isValid())
    {
        g.drawImage (backdrop, box, juce::RectanglePlacement::fillDestination);
        g.drawImage (picture, box, juce::RectanglePlacement::centred);
    }
    else
    {
        g.drawImage (picture, box, juce::RectanglePlacement::fillDestination);
    }

    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}

void StageFace::paintLoading (juce::Graphics& g)
{
    const auto box = boxFor (16.0f / 9.0f);
    g.setColour (ink);
    g.fillRect (box);
    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}

void StageFace::paintPlaceholder (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = juce::jmin ((float) getHeight() - 40.0f, w * 9.0f / 16.0f * (pack ? 1.6f : 1.25f));
    const juce::Rectangle<float> box (0.0f, (float) getHeight() - 40.0f - h, w, h);

    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 32, {0, 24})
        .drawForRectangle (g, box.toNearestInt());

    juce::ColourGradient fill (colour.withMultipliedBrightness (0.55f), box.getX(), box.getY(),
                               OmbrixPalette::hub().deep, box.getRight(), box.getBottom(), false);
    fill.addColour (0.45, colour.withMultipliedBrightness (0.22f).withMultipliedSaturation (0.8f));
    g.setGradientFill (fill);
    g.fillRect (box);

    // Rings around a point of light: the hub's mark, grown into a product face.
    const auto centre = box.getRelativePoint (0.68f, 0.36f);
    juce::ColourGradient glow (colour.withAlpha (0.55f), centre.x, centre.y, colour.withAlpha (0.0f),
                               centre.x + box.getWidth() * 0.6f, centre.y, true);
    g.setGradientFill (glow);
    g.fillRect (box);

    g.saveState();
    g.reduceClipRegion (box.toNearestInt());

    for (int i = 1; i <= 9; ++i)
    {
        const auto r = box.getWidth() * 0.07f * (float) i;
        g.setColour (colour.withAlpha (0.30f - 0.028f * (float) i));
        g.drawEllipse (centre.x - r, centre.y - r, 2 * r, 2 * r, i == 1 ? 2.0f : 1.0f);
    }

    g.setColour (colour.brighter (0.6f));
    g.fillEllipse (centre.x - 5.0f, centre.y - 5.0f, 10.0f, 10.0f);
    g.restoreState();

    g.setFont (mono (10.0f, 2.0f));
    g.setColour (juce::Colours::white.withAlpha (0.75f));
    g.drawText (caption, box.reduced (20.0f).toNearestInt(), juce::Justification::topLeft, false);

    const auto size = DisplayWords::fitSize (name, 40.0f, box.getWidth() - 40.0f, false);
    g.setColour (juce::Colours::white.withAlpha (0.92f));
    DisplayWords::draw (
        g, name, {box.getX() + 20.0f, box.getBottom() - 20.0f - size * 0.75f, box.getWidth() - 40.0f, size},
        size);

    g.setColour (outline.withAlpha (0.7f));
    g.drawRect (box, 1.0f);
}

//==============================================================================
NotesPanel::NotesPanel()
{
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };
}

void NotesPanel::setNotes (const juce::String& productName, const juce::StringArray& newNotes)
{
    product = productName;
    notes = newNotes;
    repaint();
}

juce::Rectangle<int> NotesPanel::boxBounds() const
{
    return getLocalBounds().withSizeKeepingCentre (520, 420);
}

void NotesPanel::resized()
{
    const auto box = boxBounds();
    const auto width = closeButton.preferredWidth();
    closeButton.setBounds (box.getRight() - 24 - width, box.getBottom() - 24 - 36, width, 36);
}

void NotesPanel::mouseUp (const juce::MouseEvent& event)
{
    // A click beside the box closes it, as CLOSE does.
    if (! boxBounds().contains (event.getPosition()))
        setVisible (false);
}

void NotesPanel::paint (juce::Graphics& g)
{
    g.fillAll (background.withAlpha (0.55f));

    const auto box = boxBounds();
    juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 40, {0, 16}).drawForRectangle (g, box);
    g.setColour (background);
    g.fillRect (box);
    g.setColour (outline);
    g.drawRect (box, 1);

    g.setOrigin (box.getPosition());
    const auto w = box.getWidth(), h = box.getHeight();

    g.setFont (mono (10.0f, 2.0f));
    g.setColour (accent);
    g.drawText ("// RELEASE NOTES", 24, 24, w - 48, 13, juce::Justification::centredLeft, false);
    g.setFont (mono (14.0f, 0.5f));
    g.setColour (juce::Colours::white);
    g.drawText (product, 24, 44, w - 48, 20, juce::Justification::centredLeft, true);

    if (notes.isEmpty())
    {
        g.setFont (mono (11.0f, 1.2f));
        g.setColour (textDim);
        g.drawText ("NO RELEASE NOTES PUBLISHED", 0, 0, w, h, juce::Justification::centred, false);
        return;
    }

    auto y = 80.0f;
    const auto bottom = (float) h - 24.0f - 36.0f - 12.0f;

    for (const auto& line : notes)
    {
        const auto heading = line == line.toUpperCase() && line.containsAnyOf ("0123456789");
        juce::AttributedString text;
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (heading ? line : juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94 ")) + line,
                     mono (12.0f, heading ? 1.2f : 0.0f), heading ? light : textDim);
        juce::TextLayout layout;
        layout.createLayout (text, 472.0f);

        if (y + layout.getHeight() > bottom)
            break;

        if (heading && y > 80.0f)
            y += 8.0f;

        layout.draw (g, {24.0f, y, 472.0f, layout.getHeight()});
        y += layout.getHeight() + 4.0f;
    }
}

//==============================================================================
ShelfTile::ShelfTile (const juce::String& eyebrowText, const juce::String& nameText,
                      const juce::String& taglineText, juce::Colour tileColour)
    : FaceButton (nameText)
    , eyebrow (eyebrowText)
    , name (nameText)
    , tagline (taglineText)
    , colour (tileColour)
{
}

void ShelfTile::setPicture (hub::ArtworkCache* cacheToUse, const juce::String& url)
{
    cache = cacheToUse;
    pictureUrl = url;
    repaint();
}

bool ShelfTile::showsPicture() const
{
    return cache != nullptr && pictureUrl.isNotEmpty() &&
           cache->image (pictureUrl, hub::ui::inPixels (largestShelfCover, *this)).isValid();
}

void ShelfTile::paintButton (juce::Graphics& g, bool, bool down)
{
    auto area = getLocalBounds();
    g.setColour (surface.withAlpha (0.78f + 0.2f * hoverAmount()));
    g.fillRect (area);

    auto textRight = area.getRight() - 24;

    if (cache != nullptr && pictureUrl.isNotEmpty())
    {
        // The cover on the tile's right, fading into the tile under the texts.
        const auto picture = cache->image (pictureUrl, hub::ui::inPixels (largestShelfCover, *this));
        const auto columns = hub::shelfTileColumns (area.getWidth(), area.getHeight());
        const auto cover = area.withLeft (area.getX() + columns.coverX).toFloat();

        if (picture.isValid())
        {
            // Filling the cover crops the picture: without the clip its overflow spills left, under the
            // texts.
            g.saveState();
            g.reduceClipRegion (cover.toNearestInt());
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setOpacity (0.85f + 0.15f * hoverAmount());
            g.drawImage (picture, cover, juce::RectanglePlacement::fillDestination);
            g.restoreState();
            juce::ColourGradient fadeIn (surface, cover.getX(), 0.0f, surface.withAlpha (0.0f),
                                         cover.getX() + cover.getWidth() * 0.6f, 0.0f, false);
            g.setGradientFill (fadeIn);
            g.fillRect (cover);
            textRight = area.getX() + columns.textRight;
        }
    }

    g.setColour (outline.interpolatedWith (colour, 0.5f * hoverAmount()));
    g.drawRect (area, 1);
    g.setColour (colour);
    g.fillRect (area.getX(), area.getY(), 3, area.getHeight());

    auto inner = area.reduced (24, 0).withRight (textRight);
    const auto compact = getHeight() < 120;
    auto y = compact ? 16 : 28;
    g.setFont (mono (10.0f, 2.0f));
    g.setColour (colour);
    g.drawText ("// " + eyebrow, inner.getX(), y, inner.getWidth(), 13, juce::Justification::centredLeft,
                false);
    y += compact ? 20 : 28;
    const auto nameFont = mono (16.0f, 1.0f);
    g.setFont (nameFont);
    g.setColour (juce::Colours::white.withMultipliedAlpha (down ? 0.7f : 1.0f));

    // Headlines are longer than product names: on a full-height tile they may take two lines.
    if (! compact && nameFont.getStringWidthFloat (name) > (float) inner.getWidth())
    {
        g.setFont (mono (14.0f, 0.6f));
        g.drawFittedText (name, inner.getX(), y - 8, inner.getWidth(), 40, juce::Justification::centredLeft,
                          2, 1.0f);
        y += 38;
    }
    else
    {
        // A compact tile has one line: a long headline takes a smaller face before it is cut.
        if (nameFont.getStringWidthFloat (name) > (float) inner.getWidth())
            g.setFont (mono (13.0f, 0.4f));

        g.drawText (name, inner.getX(), y, inner.getWidth(), 22, juce::Justification::centredLeft, true);
        y += 26;
    }

    g.setFont (mono (12.0f));
    g.setColour (textDim);
    g.drawText (tagline, inner.getX(), y, inner.getWidth(), 16, juce::Justification::centredLeft, true);
}

//==============================================================================
HubStageScreen::HubStageScreen (hub::HubModel& modelToUse, bool store, hub::StageActions actionsToUse,
                                int rotationIndex, const juce::String& initialSelection)
    : model (modelToUse)
    , storeMode (store)
    , actions (std::move (actionsToUse))
    , rotation (rotationIndex)
    , selected (initialSelection)
{
    setOpaque (false);
    viewport.setScrollBarsShown (true, false);
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    content.addAndMakeVisible (rail);
    content.addAndMakeVisible (face);
    content.addAndMakeVisible (plate);
    content.addAndMakeVisible (noticeLine);
    addChildComponent (notesPanel);

    rail.onSelect = [this] (const juce::String& id) { select (id); };
    rail.onRetry = [this]
    {
        juce::Logger::writeToLog (juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                                  " RETRY: asking for the catalog again");
        model.refresh();
    };

    model.addListener (this);
    model.artwork().changes.addChangeListener (this);
    hub::SceneCache::instance().changes.addChangeListener (this);
    rebuild();
}

HubStageScreen::~HubStageScreen()
{
    model.removeListener (this);
    model.artwork().changes.removeChangeListener (this);
    hub::SceneCache::instance().changes.removeChangeListener (this);

    if (feed != nullptr)
        feed->changes.removeChangeListener (this);
}

void HubStageScreen::setFeed (hub::Feed* feedToShow)
{
    if (feed != nullptr)
        feed->changes.removeChangeListener (this);

    feed = feedToShow;

    if (feed == nullptr)
        return;

    feed->changes.addChangeListener (this);

    // The stage of the signed-out view (built before any sign-in) does not ask for news.
    if (model.getEmail().isNotEmpty())
        feed->start();

    rebuild();
}

void HubStageScreen::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (feed != nullptr && source == &feed->changes)
    {
        rebuild();
        return;
    }

    // A picture arrived: only paint, the buttons under the pointer stay as they are. A new scene may
    // also change which product the backdrop shows.
    face.repaint();
    rail.repaint();

    for (auto& tile : shelf)
        tile->repaint();

    if (backdropProductId() != lastBackdrop)
    {
        lastBackdrop = backdropProductId();
        rail.setSceneProduct (lastBackdrop);

        if (onBackdropChanged != nullptr)
            onBackdropChanged();
    }
}

hub::StageInputs HubStageScreen::inputsFrom (const hub::HubModel& model, const hub::StageActions& actions)
{
    return hub::stageInputsOf (model, actions.uninstallMode);
}

juce::Point<int> HubStageScreen::stageCorner (int pageWidth, int pageHeight)
{
    const auto stageWidth = juce::jmin (pageWidth, 1440);
    const auto tileHeight = pageHeight > 0 && pageHeight < 900 ? 88 : 176;
    return {juce::roundToInt ((pageWidth - stageWidth) / 2.0),
            juce::jmax (0, pageHeight - (652 + 24 + tileHeight)) / 2};
}

juce::Point<int> HubStageScreen::railOrigin (int pageWidth, int pageHeight)
{
    return stageCorner (pageWidth, pageHeight) + juce::Point<int> (24, 24);
}

juce::Rectangle<int> HubStageScreen::plateArea (int pageWidth, int pageHeight)
{
    const auto corner = stageCorner (pageWidth, pageHeight);
    const auto stageWidth = juce::jmin (pageWidth, 1440);
    const auto width = hub::stagePlateWidth (pageWidth);
    return {corner.x + (stageWidth - 28) - width, corner.y, width, 608};
}

void HubStageScreen::select (const juce::String& id)
{
    if (id == selected)
        return;

    selected = id;
    notesPanel.setVisible (false);
    rebuild();
}

juce::String HubStageScreen::backdropProductId() const
{
    auto& scenes = hub::SceneCache::instance();
    const auto hasProductSelected = selected.isNotEmpty() && selected != hub::planId;

    if (hasProductSelected && scenes.hasPicture (selected))
        return selected;

    for (const auto& entry : model.entries())
        if (scenes.hasPicture (entry.product.id))
            return entry.product.id;

    if (hasProductSelected)
        return selected;

    return model.entries().empty() ? juce::String() : model.entries().front().product.id;
}

void HubStageScreen::setPageHeight (int height)
{
    if (height == pageHeight)
        return;

    pageHeight = height;
    layoutContent();
}

juce::Button* HubStageScreen::findAction (const juce::String& word)
{
    for (auto& button : actionButtons)
        if (button->getButtonText() == word)
            return button.get();

    return nullptr;
}

void HubStageScreen::hubModelChanged()
{
    triggerAsyncUpdate();
}

void HubStageScreen::handleAsyncUpdate()
{
    rebuild();
}

void HubStageScreen::rebuild()
{
    const auto inputs = inputsFrom (model, actions);
    const auto groups = hub::buildRail (inputs, storeMode);
    selected = hub::resolveSelection (groups, selected);
    rail.setGroups (groups, selected);
    logRail (groups);
    showNotice (hub::stageNotice (inputs, selected));

    // Nothing to select: the plate says why when the catalog could not be loaded.
    const auto record = selected.isNotEmpty() ? hub::buildFace (inputs, selected)
                                              : hub::catalogFailureFace (inputs, storeMode);
    plate.setFace (record);
    logFace (record);

    const auto* entry = model.findEntry (selected);
    face.setProduct (selected.isNotEmpty() ? record.name : juce::String(),
                     selected == hub::planId ? accent : productColourOr (record.accentText, selected, accent),
                     entry != nullptr && ! hub::isPlugin (entry->product), record.pictureCaption);
    face.setArtwork (&model.artwork(), entry != nullptr ? entry->product.imageURL : juce::String());

    showActions (record);
    keepNotesInStep (record);

    showShelf (hub::storeSuggestion (inputs, rotation));

    layoutContent();

    if (backdropProductId() != lastBackdrop)
    {
        lastBackdrop = backdropProductId();
        rail.setSceneProduct (lastBackdrop);

        if (onBackdropChanged != nullptr)
            onBackdropChanged();
    }
}

void HubStageScreen::showActions (const hub::FaceRecord& record)
{
    std::vector<hub::StageAction> next (record.primary);
    next.insert (next.end(), record.secondary.begin(), record.secondary.end());

    const auto sameButtons = std::equal (next.begin(), next.end(), shownActions.begin(), shownActions.end(),
                                         [] (const hub::StageAction& a, const hub::StageAction& b)
                                         { return a.word == b.word && a.kind == b.kind; });
    shownActions = next;

    // The same words in the same places: the buttons stay (with their hover and any press under way) and
    // only take the new enabled state and operation.
    if (sameButtons && actionButtons.size() == shownActions.size())
    {
        for (size_t i = 0; i < actionButtons.size(); ++i)
            actionButtons[i]->setEnabled (shownActions[i].enabled);

        return;
    }

    ++actionRebuilds;
    actionButtons.clear();

    for (size_t i = 0; i < shownActions.size(); ++i)
    {
        const auto& action = shownActions[i];
        const auto kind = action.kind == hub::StageAction::Kind::primary  ? CanonButton::Kind::primary
                          : action.kind == hub::StageAction::Kind::danger ? CanonButton::Kind::danger
                                                                          : CanonButton::Kind::secondary;
        auto button = std::make_unique<CanonButton> (action.word, kind);
        button->setEnabled (action.enabled);
        button->onClick = [this, i]
        {
            if (i < shownActions.size())
                runAction (shownActions[i]);
        };
        content.addAndMakeVisible (*button);
        actionButtons.push_back (std::move (button));
    }
}

void HubStageScreen::showShelf (const hub::ProductEntry* suggestion)
{
    const auto name = suggestion != nullptr ? hub::stageDisplayName (suggestion->product) : juce::String();
    const auto tagline = suggestion != nullptr ? hub::stageTagline (suggestion->product) : juce::String();
    const auto id = suggestion != nullptr ? suggestion->product.id : juce::String();
    const auto colour =
        suggestion != nullptr ? productColourOr (suggestion->product.accent, id, accent) : accent;
    const auto posts = suggestion == nullptr && feed != nullptr ? hub::shelfPosts (feed->posts(), rotation)
                                                                : std::vector<hub::Post>();
    auto signature = id + "|" + name + "|" + tagline + "|" + colour.toString();

    for (const auto& post : posts)
        signature << "|" << post.title << "|" << post.url;

    // The same suggestion stays as it is: model changes come ten times a second during a download, and a
    // tile made anew each time would lose its hover.
    if (signature == shelfSignature)
        return;

    shelfSignature = signature;
    shelf.clear();

    if (suggestion == nullptr)
    {
        showNews (posts);
        return;
    }

    auto tile = std::make_unique<ShelfTile> ("IN STORE", name, tagline, colour);

    if (! hub::isPlugin (suggestion->product))
        tile->setPicture (&model.artwork(), suggestion->product.imageURL);

    tile->onClick = [this, id]
    {
        if (onOpenStore != nullptr)
            onOpenStore (id);
    };
    content.addAndMakeVisible (*tile);
    shelf.push_back (std::move (tile));

    auto plan = std::make_unique<ShelfTile> ("PLAN", "ALL-ACCESS", hub::planTagline, accent);
    plan->onClick = [this]
    {
        if (onOpenStore != nullptr)
            onOpenStore (hub::planId);
    };
    content.addAndMakeVisible (*plan);
    shelf.push_back (std::move (plan));
}

void HubStageScreen::showNews (const std::vector<hub::Post>& posts)
{
    for (const auto& post : posts)
    {
        auto tile = std::make_unique<ShelfTile> ("FROM THE BLOG", post.title.toUpperCase(),
                                                 hub::postMetaLine (post), accent);
        tile->setPicture (&model.artwork(), post.coverURL);
        tile->onClick = [address = post.url]
        {
            hub::logRedacted ("[Blog] open " + address);

            // Feed addresses are text from the network: only the launcher, never a shell, sees them.
            if (auto launcher = hub::platform::services().launcher; launcher != nullptr)
                launcher->openUrl (address);
        };
        content.addAndMakeVisible (*tile);
        shelf.push_back (std::move (tile));
    }
}

void HubStageScreen::keepNotesInStep (const hub::FaceRecord& record)
{
    if (! notesPanel.isVisible())
        return;

    // A rebuild for the product whose notes are open brings the notes up to date and leaves them open;
    // a selection that moved to another product closes them.
    if (selected != notesProduct || record.name.isEmpty())
    {
        notesPanel.setVisible (false);
        return;
    }

    notesPanel.setNotes (record.name, record.releaseNotes);
}

void HubStageScreen::logFace (const hub::FaceRecord& record)
{
    juce::StringArray primary, secondary;

    for (const auto& action : record.primary)
        primary.add (action.word);

    for (const auto& action : record.secondary)
        secondary.add (action.word);

    const auto line = juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                      " face: " + record.name + " / " + record.status + " / " + primary.joinIntoString (",") +
                      " / " + secondary.joinIntoString (",");

    // Rebuilds follow every model notification; only a change of what the plate says is worth a line.
    if (line != lastFaceLine && record.name.isNotEmpty())
        juce::Logger::writeToLog (line);

    lastFaceLine = line;
}

void HubStageScreen::showNotice (const hub::PageNotice& notice)
{
    if (notice.text != noticeLine.getNotice().text && notice.text.isNotEmpty())
        juce::Logger::writeToLog (juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                                  " notice: " + notice.text);

    noticeLine.setNotice (notice);
}

void HubStageScreen::logRail (const std::vector<hub::RailGroupData>& groups)
{
    juce::String line;

    for (const auto& group : groups)
        if (group.rows.empty() && group.empty.offersRetry)
            line = juce::String ("[Stage] ") + (storeMode ? "store" : "library") +
                   " rail: " + group.empty.headline + " (" + group.empty.detail + ")";

    // Only a failure coming or going is worth a line; rebuilds follow every model notification.
    if (line != lastRailLine && line.isNotEmpty())
        juce::Logger::writeToLog (line);

    lastRailLine = line;
}

void HubStageScreen::runAction (const hub::StageAction& action)
{
    const auto id = selected;
    juce::Logger::writeToLog ("[Stage] " + action.word + " " + id);

    const auto call = [&id] (const std::function<void (const juce::String&)>& f)
    {
        if (f != nullptr)
            f (id);
    };

    switch (action.op)
    {
        case hub::StageOp::install:
            call (actions.install);
            break;
        case hub::StageOp::openInstaller:
            call (actions.openInstaller);
            break;
        case hub::StageOp::openInstallFolder:
            call (actions.openInstallFolder);
            break;
        case hub::StageOp::showInstaller:
            call (actions.showInstaller);
            break;
        case hub::StageOp::uninstall:
            call (actions.uninstall);
            break;
        case hub::StageOp::cancel:
            if (actions.cancel != nullptr)
                actions.cancel();
            break;
        case hub::StageOp::openDownloadsFolder:
            if (actions.openDownloadsFolder != nullptr)
                actions.openDownloadsFolder();
            break;
        case hub::StageOp::purchase:
            model.openPurchasePage (id);
            break;
        case hub::StageOp::subscribe:
            model.openSubscribePage();
            break;
        case hub::StageOp::releaseNotes:
            notesProduct = id;
            notesPanel.setNotes (plate.getFace().name, plate.getFace().releaseNotes);
            notesPanel.setVisible (true);
            notesPanel.toFront (false);
            resized();
            break;
    }
}

void HubStageScreen::resized()
{
    viewport.setBounds (getLocalBounds());
    notesPanel.setBounds (getLocalBounds());
    layoutContent();
}

void HubStageScreen::layoutContent()
{
    const auto w = juce::jmax (0, getWidth() - (viewport.isVerticalScrollBarShown() ? 0 : 0));
    const auto h = pageHeight > 0 ? pageHeight : getHeight();
    const auto stageWidth = juce::jmin (w, 1440);
    const auto e = juce::roundToInt ((w - stageWidth) / 2.0);
    const auto tileHeight = h > 0 && h < 900 ? 88 : 176;
    const auto contentHeight = 652 + 24 + tileHeight;
    const auto o = juce::jmax (0, h - contentHeight) / 2;

    rail.setBounds (
        juce::Rectangle<int> (railWidth, rail.preferredHeight()).withPosition (railOrigin (w, h)));
    content.setSize (w, juce::jmax (contentHeight, h, rail.getBottom() + 24));

    const auto u = hub::stagePlateWidth (w);
    plate.setBounds (plateArea (w, h));

    const auto faceWidth = juce::jmin (stageWidth - 28 - u - 46 - 336, 430);
    face.setBounds (e + 336, o, juce::jmax (0, faceWidth), 608);
    face.setVisible (faceWidth >= 200);

    auto x = plate.getX();
    const auto buttonsY = plate.getY() + plate.actionArea().getY();

    for (auto& button : actionButtons)
    {
        const auto bw = button->preferredWidth();
        button->setBounds (x, buttonsY, bw, 40);
        x += bw + 8;
    }

    // The notice answers the buttons above it, in the gap before the shelf.
    noticeLine.setBounds (plate.getX(), plate.getBottom() + noticeGap, plate.getWidth(),
                          StageNoticeLine::height);

    const auto tileWidth = juce::jmax (0, juce::jmin ((stageWidth - 28 - 336 - 16) / 2, 530));
    auto tileX = e + 336;

    for (auto& tile : shelf)
    {
        tile->setBounds (tileX, o + 652, tileWidth, tileHeight);
        tileX += tileWidth + 16;
    }
}
