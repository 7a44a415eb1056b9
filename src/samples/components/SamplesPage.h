#pragma once

#include "samples/SamplesHub.h"
#include "samples/SamplesPageState.h"
#include "samples/components/CardGrid.h"
#include "samples/components/PlayerDock.h"
#include "samples/components/SampleFilterPanel.h"
#include "samples/components/SampleTabList.h"
#include "samples/components/SampleTable.h"
#include "samples/components/SamplesRail.h"
#include "samples/components/SamplesToolbar.h"
#include "ui/FaceWidgets.h"
#include "ui/HubPageComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hub::samples
{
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
    void saveCopyAs (const juce::File& copy);
    int leftColumnWidth() const;
    juce::Rectangle<int> tableHeaderArea() const;
    juce::Rectangle<int> titleArea() const;

    void paintLeftColumn (juce::Graphics& g);
    void paintTitle (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l);
    void paintStatus (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l);
    void paintStats (juce::Graphics& g, const PageView& view, const pagerules::PageLayout& l);
    void paintTableHeader (juce::Graphics& g);
    void paintEmptyTable (juce::Graphics& g, const PageView& view);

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
    std::unique_ptr<SamplesRail> rail;
    juce::Viewport railView;
    std::unique_ptr<CardGrid> cards;
    juce::Viewport cardView;
    std::unique_ptr<SampleTabList> tabs;
    CanonButton refreshButton{"REFRESH", CanonButton::Kind::secondary};
    CanonButton folderButton{"OPEN FOLDER", CanonButton::Kind::secondary};
    PlayerDock dock;

    std::unique_ptr<juce::FileChooser> saveChooser;
    Ticker repaintTimer, peaksTimer;
    bool rebuildPosted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplesPage)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplesPage)
};
} // namespace hub::samples
