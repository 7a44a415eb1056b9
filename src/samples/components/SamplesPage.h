#pragma once

#include "samples/SamplesHub.h"
#include "samples/SamplesPageState.h"
#include "samples/components/SampleWaveform.h"
#include "ui/FaceWidgets.h"
#include "ui/HubPageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hub::samples
{
class SamplesPage;

/** A viewport that reports every scroll and resize of its visible area. */
class NotifyingViewport final : public juce::Viewport
{
public:
    std::function<void()> onVisibleAreaChanged;
    void visibleAreaChanged (const juce::Rectangle<int>&) override
    {
        if (onVisibleAreaChanged != nullptr)
            onVisibleAreaChanged();
    }
};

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

/** A round transport button of the dock, drawn as its glyph. */
class DockButton final : public juce::Button
{
public:
    enum class Glyph
    {
        restart,
        play,
        pause,
        stop
    };

    DockButton (const juce::String& name, Glyph glyphToUse)
        : juce::Button (name)
        , glyph (glyphToUse)
    {
    }

    void setGlyph (Glyph newGlyph);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    Glyph glyph;
};

/** The bar at the bottom: the playing sample, its transport buttons, its waveform, its time and LOOP. */
class PlayerDock final : public juce::Component
{
public:
    PlayerDock (SamplesPageState& state, SamplesHub& hub);
    void refresh();
    void paint (juce::Graphics& g) override;
    void resized() override;

    SampleWaveform& getWaveform() { return waveform; }

private:
    SamplesPageState& state;
    SamplesHub& hub;
    DockButton restart{"RESTART", DockButton::Glyph::restart}, playPause{"PLAY", DockButton::Glyph::play},
        stopButton{"STOP", DockButton::Glyph::stop};
    ChipButton loop{"LOOP"};
    SampleWaveform waveform;
};

//==============================================================================
/** The samples page: browse packs, filter and sort, listen with waveforms, keep favourites, get single
    samples into the library and drag them into a host. A thin view over SamplesPageState; the catalogue,
    files, sound and hearts belong to the hub's SamplesHub. Message thread.
*/
class SamplesPage final : public HubPageComponent,
                          private SamplesModel::Listener,
                          private Player::Listener,
                          private hub::HubModel::Listener,
                          private SampleTable::Owner,
                          private juce::KeyListener,
                          private juce::AsyncUpdater
{
public:
    SamplesPage (hub::HubModel& hubModel, SamplesHub& samples);
    ~SamplesPage() override;

    SamplesPageState& getState() { return state; }
    juce::TextEditor& getSearchEditor();
    SampleTable& getTable() { return *table; }
    PlayerDock& getDock() { return dock; }
    juce::Component* getPanel();
    ChipButton* getChip (int index);
    /** The "+N" chip of the filter band; hidden while every chip fits. */
    ChipButton& getMoreChip();

    /** The table row's area in this page's coordinates (for tests that click or drag it). */
    juce::Rectangle<int> rowBounds (int index) const;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void mouseDown (const juce::MouseEvent& e) override;

    class SearchField;
    class FilterPanel;
    class RailView;
    class CardGrid;
    class MenuView;
    class TabRowView;
    class SortControl;
    class FilterBand;

private:
    void samplesModelChanged() override;
    void playerChanged() override;
    void hubModelChanged() override;
    void handleAsyncUpdate() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    void rowPressed (int index, const juce::MouseEvent& e) override;
    void rowDragged (const juce::MouseEvent& e) override;
    void rowReleased() override;
    void rowMenuRequested (int index, juce::Rectangle<int> button) override;

    void showPlayerState();
    void showCatalogueNotice();
    void viewRebuilt();
    void layoutTable();
    void updatePanel();
    void requestVisiblePeaks();
    void repaintTick();
    void startRepaintTimerIfNeeded();
    std::pair<int, int> visibleRange() const;
    void holdFocusForMenu();
    void showSortMenu();
    void showTitleMenu();
    void showHiddenChips (int firstHidden, juce::Rectangle<int> moreBounds);
    void dragLibraryFile (const juce::File& file);
    int leftColumnWidth() const;
    juce::Rectangle<int> tableHeaderArea() const;
    juce::Rectangle<int> titleArea() const;

    struct Ticker final : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    };

    hub::HubModel& hubModel;
    juce::String shownCatalogueNotice; ///< the hub model's catalogue message the view was last built with
    bool playerMoved = false;          ///< the player changed since the last posted update
    SamplesHub& hub;
    SamplesPageState state;

    std::unique_ptr<SampleTable> table;
    NotifyingViewport tableView;
    std::unique_ptr<SearchField> search;
    std::unique_ptr<SortControl> sort;
    std::unique_ptr<FilterBand> band;
    std::unique_ptr<FilterPanel> panel;
    std::unique_ptr<RailView> rail;
    juce::Viewport railView;
    std::unique_ptr<CardGrid> cards;
    juce::Viewport cardView;
    std::unique_ptr<MenuView> menu;
    std::unique_ptr<TabRowView> tabRow;
    CanonButton refreshButton{"REFRESH", CanonButton::Kind::secondary};
    CanonButton folderButton{"OPEN FOLDER", CanonButton::Kind::secondary};
    PlayerDock dock;

    Ticker repaintTimer, peaksTimer;
    bool rebuildPosted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplesPage)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesPage)
};
} // namespace hub::samples
