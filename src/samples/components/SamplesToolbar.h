#pragma once

#include "samples/SamplesPageState.h"
#include "ui/FaceWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The samples page's toolbar: the search box, the SORT button and the band of filter chips. Message
    thread. */
namespace hub::samples
{
/** The search box: a bare text editor (no well of its own) in a drawn frame with a magnifier. */
class SearchField final : public juce::Component
{
public:
    struct NoWell final : juce::LookAndFeel_V4
    {
        void fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&) override {}
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    };

    /** A text editor that offers Escape to the page first. */
    struct FieldEditor final : juce::TextEditor
    {
        /** Returns true when the page used the key. */
        std::function<bool()> onEscape;

        bool keyPressed (const juce::KeyPress& key) override;
    };

    SearchField();
    ~SearchField() override;

    void setPlaceholder (const juce::String& text);
    void paint (juce::Graphics& g) override;
    void resized() override;

    FieldEditor editor;

private:
    NoWell noWell;
};

//==============================================================================
/** The SORT button: the current key's label and direction; opens the sort menu. */
class SortControl final : public juce::Button
{
public:
    SortControl();

    juce::String label;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};

//==============================================================================
/** The four panel chips and the format chips, in one row; those the row has no room for are held by a
    "+N" chip at its end, which opens a menu of them. */
class FilterBand final : public juce::Component
{
public:
    FilterBand();

    std::function<void (int index, juce::Rectangle<int> chipBounds)> onChip;
    /** The "+N" chip: the first chip it holds, and its bounds in the band. */
    std::function<void (int firstHidden, juce::Rectangle<int> moreBounds)> onMore;

    void setChips (const std::vector<Chip>& chips);

    /** The chip at index, or nullptr when there is none. */
    ChipButton* chip (int index);
    ChipButton& moreChip() { return more; }

    /** The arrow after the text of a chip that opens a panel or a menu. */
    static juce::String panelArrow();

    void resized() override;

private:
    void keepButtonCount (size_t count);

    /** The "+N" chip opens a menu, so it carries the arrow the panel chips carry. */
    static juce::String moreText (int hidden);

    std::vector<std::unique_ptr<ChipButton>> buttons;
    std::vector<bool> lit;
    ChipButton more{"+"};
    pagerules::ChipRow placed;
};
} // namespace hub::samples
