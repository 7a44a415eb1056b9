#pragma once

#include "samples/SamplesPageState.h"
#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace hub::samples
{
/** A pop-up filter panel of the samples page: a title, its controls, and CLEAR plus CLOSE (SAVE for the
    tempo). Message thread. */
class FilterPanel : public juce::Component
{
public:
    FilterPanel (SamplesPageState& state, browse::FilterPanelKind kind);

    browse::FilterPanelKind getKind() const { return kind; }

    /** Brings the controls in line with the browse state after it changed. */
    virtual void refresh() {}

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    virtual juce::String title() const = 0;
    virtual void layoutControls (juce::Rectangle<int> area) = 0;

    ChipButton& addChip (const juce::String& text, std::function<void()> action);

    SamplesPageState& state;
    browse::FilterPanelKind kind;
    std::vector<std::unique_ptr<ChipButton>> chips;
    CanonButton clear{"CLEAR", CanonButton::Kind::secondary};
    CanonButton close{"CLOSE", CanonButton::Kind::primary};
};

/** The panel of a kind (tempo, key, type or category); nullptr for noPanel. */
std::unique_ptr<FilterPanel> makeFilterPanel (SamplesPageState& state, browse::FilterPanelKind kind);
} // namespace hub::samples
