#pragma once

#include "samples/SamplesPageState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hub::samples
{
/** The page's four tabs (BROWSE, SOUNDS, FAVORITES, PACKS): a vertical menu under a LIBRARY heading where
    the page has a left column, a horizontal row on narrow pages. A press switches the tab. Message
    thread. */
class SampleTabList final : public juce::Component
{
public:
    enum class Orientation
    {
        vertical,   ///< one item per 30 px line, under the heading
        horizontal, ///< as wide as each word, underlined when chosen
    };

    explicit SampleTabList (SamplesPageState& state);

    void setOrientation (Orientation newOrientation);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    static constexpr int tabCount = 4;

    /** The area a tab is drawn in. */
    juce::Rectangle<int> tabArea (int index) const;
    /** The tab under a point (only the coordinate along the list counts), or -1. */
    int tabAt (juce::Point<int> point) const;
    bool isChosen (int index) const;
    void paintMenuItem (juce::Graphics& g, int index);
    void paintRowItem (juce::Graphics& g, int index);

    SamplesPageState& state;
    Orientation orientation = Orientation::vertical;
};
} // namespace hub::samples
