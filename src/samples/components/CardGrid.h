#pragma once

#include "core/PictureSize.h"
#include "downloads/ArtworkCache.h"
#include "samples/SamplesPageState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hub::samples
{
/** The cards of BROWSE and PACKS: packs with their covers, and categories. Message thread. */
class CardGrid final : public juce::Component, private juce::ChangeListener
{
public:
    CardGrid (SamplesPageState& state, hub::ArtworkCache& covers);
    ~CardGrid() override;

    /** A card was pressed (released over it). */
    std::function<void (const Card&)> onCard;

    /** Places the cards in columns for the width given; returns the height they need. */
    int layoutHeight (int width);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    void paintEmpty (juce::Graphics& g, const PageView& view);
    void paintCard (juce::Graphics& g, const Card& card, juce::Rectangle<int> area, bool hovered);
    void paintCover (juce::Graphics& g, const Card& card, juce::Rectangle<float> area, bool hovered);

    static constexpr int gap = pagerules::cardGap, minCard = pagerules::minCardWidth,
                         cardH = pagerules::cardHeight;

    /** A card is narrower than two of the narrowest cards and a gap (the grid then makes two columns). */
    static constexpr hub::PictureSize largestCover{2 * minCard + gap - 1, cardH};

    struct Hit
    {
        juce::Rectangle<int> area;
        const Card* card;
    };

    SamplesPageState& state;
    hub::ArtworkCache& artwork;
    std::vector<Hit> hits;
};
} // namespace hub::samples
