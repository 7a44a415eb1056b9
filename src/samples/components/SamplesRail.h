#pragma once

#include "samples/SamplesPageState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hub::samples
{
/** The side rail of an open pack: sources, filters, categories, tags and the packs. Reads the page's
    view; a press changes the browse state or opens a pack. Message thread. */
class SamplesRail final : public juce::Component
{
public:
    explicit SamplesRail (SamplesPageState& state);

    /** Places the rail's items for the current width; returns the height they need. */
    int layoutHeight();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** A pack of the rail was pressed (its id). */
    std::function<void (const juce::String&)> onOpenPack;

private:
    struct Hit
    {
        juce::Rectangle<int> area;
        const RailItem* item;
        bool chip;
    };

    static int chipWidth (const juce::String& text);
    int paintHeading (juce::Graphics& g, const RailSection& section, int y, int w);
    static void paintItem (juce::Graphics& g, const Hit& hit);
    void choose (const RailItem& item);

    SamplesPageState& state;
    std::vector<Hit> hits;
    juce::Rectangle<int> clearAll;
};
} // namespace hub::samples
