#pragma once

#include "samples/SamplesHub.h"
#include "samples/SamplesPageState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace hub::samples
{
/** The sample list: rows 46 px high, painted only where visible, so a list of any length costs what the
    window shows. */
class SampleTable final : public juce::Component
{
public:
    /** What the table asks of the page. */
    struct Owner
    {
        virtual ~Owner() = default;
        virtual void rowPressed (int index, const juce::MouseEvent& e) = 0;
        virtual void rowDragged (const juce::MouseEvent& e) = 0;
        virtual void rowReleased() = 0;
        virtual void rowMenuRequested (int index, juce::Rectangle<int> button) = 0;
    };

    SampleTable (Owner& owner, SamplesPageState& state, SamplesHub& hub);

    void setColumns (std::vector<pagerules::ColumnSpan> newColumns) { columns = std::move (newColumns); }
    const std::vector<pagerules::ColumnSpan>& getColumns() const { return columns; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The key of a row's waveform in the peaks store. */
    static juce::String peaksPath (const Row& row) { return row.file.isNotEmpty() ? row.file : row.id; }

private:
    void paintRow (juce::Graphics& g, int index, juce::Rectangle<int> area);
    void paintGetCell (juce::Graphics& g, const Row& row, bool inLibrary, juce::Rectangle<int> cell);

    Owner& owner;
    SamplesPageState& state;
    SamplesHub& hub;
    std::vector<pagerules::ColumnSpan> columns;
};
} // namespace hub::samples
