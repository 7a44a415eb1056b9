/*
 * Lays out and paints the cards of the samples page and turns a click on one into a call of
 * onCard. layoutHeight turns the sections of state.view() into columns of fixed-height cards and
 * appends each card's rectangle to hits. paint and mouseUp then walk those same hits, so the
 * layout must be redone for the current view before either is used. Covers come from the artwork
 * cache, whose change broadcasts repaint the grid as pictures arrive.
 */
#include "samples/components/CardGrid.h"

#include "samples/components/SamplesPageDrawing.h"
#include "ui/DrawnPictureSizes.h"

namespace hub::samples
{
using namespace pagedraw;

CardGrid::CardGrid (SamplesPageState& s, hub::ArtworkCache& covers)
    : state (s)
    , artwork (covers)
{
    // Listening to the cache lets a cover that loads after the first paint appear; the destructor
    // removes the listener before the grid goes away.
    artwork.changes.addChangeListener (this);
}

CardGrid::~CardGrid()
{
    artwork.changes.removeChangeListener (this);
}

int CardGrid::layoutHeight (int width)
{
    hits.clear();
    int y = 0;
    // As many columns of at least minCard as fit, allowing one gap fewer than columns. For
    // example, width 1000 with minCard 200 and gap 16 gives 1016 / 216 = 4 columns, each (1000 -
    // 48) / 4 = 238 wide. A width too small for one card still gets one column.
    const auto columns = juce::jmax (1, (width + gap) / (minCard + gap));
    const auto cardW = (width - (columns - 1) * gap) / columns;

    for (const auto& section : state.view().cards)
    {
        y += 36;
        for (size_t i = 0; i < section.cards.size(); ++i)
        {
            const auto col = (int) i % columns, line = (int) i / columns;
            hits.push_back (
                {{col * (cardW + gap), y + line * (cardH + gap), cardW, cardH}, &section.cards[i]});
        }
        // Whole rows, rounded up: 5 cards in 4 columns take 2 rows, each cardH plus a gap, then 16
        // more before the next heading.
        y += ((int) section.cards.size() + columns - 1) / columns * (cardH + gap) + 16;
    }

    return juce::jmax (y, 200);
}

void CardGrid::paintEmpty (juce::Graphics& g, const PageView& view)
{
    g.setColour (palette().text);
    drawSpaced (g, view.cardsEmptyHeadline, {0, 40, getWidth(), 20}, 13.0f, 2.0f,
                juce::Justification::centred);
    g.setColour (palette().textDim);
    drawSpaced (g, view.cardsEmptyLine, {0, 66, getWidth(), 16}, 10.0f, 1.4f, juce::Justification::centred);
}

void CardGrid::paint (juce::Graphics& g)
{
    const auto& view = state.view();

    if (view.cardsEmptyHeadline.isNotEmpty())
    {
        paintEmpty (g, view);
        return;
    }

    int y = 0;
    // Hits are taken in the order layoutHeight appended them, section by section, so each card's
    // rectangle is found without searching.
    auto hit = hits.begin();

    for (const auto& section : view.cards)
    {
        g.setColour (palette().textMuted);
        drawSpaced (g, section.heading, {0, y + 10, getWidth(), 14}, 9.5f, 2.0f);
        drawSpaced (g, section.count, {0, y + 10, getWidth(), 14}, 9.5f, 1.4f,
                    juce::Justification::centredRight);
        y += 36;

        for (size_t i = 0; i < section.cards.size() && hit != hits.end(); ++i, ++hit)
            paintCard (g, *hit->card, hit->area, hit->area.contains (getMouseXYRelative()) && isMouseOver());

        if (! section.cards.empty())
            y = std::prev (hit)->area.getBottom() + gap + 16;
    }
}

void CardGrid::mouseUp (const juce::MouseEvent& e)
{
    for (const auto& hit : hits)
        if (hit.area.contains (e.getPosition()) && onCard != nullptr)
        {
            // Copied before the call, so onCard gets its own Card rather than one reached through
            // the grid's hits.
            const auto card = *hit.card;
            onCard (card);
            return;
        }
}

void CardGrid::paintCard (juce::Graphics& g, const Card& card, juce::Rectangle<int> area, bool hovered)
{
    const auto f = area.toFloat();
    // The low eight bits of the title's hash give a hue from 0 to 1, so a title keeps the same
    // colour on every paint; bits 0x80 give 128/255, about 0.5.
    const auto hue = (float) (card.title.hashCode() & 0xff) / 255.0f;
    juce::ColourGradient fill (juce::Colour::fromHSV (hue, 0.45f, 0.30f, 1.0f), f.getX(), f.getY(),
                               palette().surface, f.getRight(), f.getBottom(), false);
    g.setGradientFill (fill);
    g.fillRect (f);
    paintCover (g, card, f, hovered);
    g.setColour (hovered ? cyan.withAlpha (0.8f) : palette().outline);
    g.drawRect (f, 1.0f);

    g.setColour (juce::Colours::white);
    g.setFont (monoBold (15.0f));
    g.drawFittedText (card.title, area.reduced (16).withTrimmedBottom (26), juce::Justification::bottomLeft,
                      2);
    g.setColour (card.detail == "NEW" ? cyan : palette().textDim);
    drawSpaced (g, card.detail, area.reduced (16).removeFromBottom (16), 9.5f, 1.3f);
}

/** A pack's cover fills the card (the colour stays while it loads or when there is none), darkened towards
    the bottom so the name and counts stay readable on any picture. */
void CardGrid::paintCover (juce::Graphics& g, const Card& card, juce::Rectangle<float> area, bool hovered)
{
    if (card.coverURL.isEmpty())
        return;

    const auto picture = artwork.image (card.coverURL, hub::ui::inPixels (largestCover, *this));
    if (! picture.isValid())
        return;

    juce::Graphics::ScopedSaveState kept (g);
    // Clipped to the card because fillDestination scales the picture to cover the whole area and
    // would otherwise spill past it.
    g.reduceClipRegion (area.toNearestInt());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (hovered ? 1.0f : 0.85f);
    g.drawImage (picture, area, juce::RectanglePlacement::fillDestination);
    g.setOpacity (1.0f);
    juce::ColourGradient veil (juce::Colours::black.withAlpha (0.1f), 0.0f, area.getY(),
                               juce::Colours::black.withAlpha (0.8f), 0.0f, area.getBottom(), false);
    g.setGradientFill (veil);
    g.fillRect (area);
}
} // namespace hub::samples
