#pragma once

#include "catalog/DockState.h"
#include "catalog/HubModel.h"
#include "ui/WordButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The strip at the bottom of the signed-in view that shows the running download, a paused one, a
    just-finished one or the last failure, with PAUSE/RESUME, CANCEL and a help link. Hidden when there is
    nothing to show. Reads the model's download snapshot; its buttons call the model's queue operations.
    Message thread. */
class HubDock final : public juce::Component,
                      private hub::HubModel::Listener,
                      private juce::AsyncUpdater,
                      private juce::Timer
{
public:
    static constexpr int height = 84;
    static constexpr int tickHz = 10;

    explicit HubDock (hub::HubModel& model);
    ~HubDock() override;

    /** Called after the dock appeared or went (the main view lays out again). */
    std::function<void()> onVisibilityChanged;

    /** Called by the help link (the main view shows Support). */
    std::function<void()> onHelp;

    /** Works the state out again from the model's snapshot and shows it. */
    void refresh();

    /** Shows the state of a snapshot (the model's, or one a benchmark makes up). */
    void applySnapshot (const hub::DownloadBarState& snapshot);

    const hub::DockState& getState() const noexcept { return state; }
    juce::Colour getColour() const noexcept { return colour; }
    bool isTicking() const { return isTimerRunning(); }

    WordButton& getPauseButton() noexcept { return pauseButton; }
    WordButton& getCancelButton() noexcept { return cancelButton; }
    WordButton& getHelpLink() noexcept { return helpLink; }

    /** Where the bar and the buttons sit for a dock of a width (the GUI tests click there). */
    static juce::Rectangle<int> pauseBounds (int width, const juce::String& word);
    static juce::Rectangle<int> barBounds (int width);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void hubModelChanged() override;
    void handleAsyncUpdate() override;
    void timerCallback() override;
    juce::Colour colourOfTitle() const;

    hub::HubModel& model;
    hub::DockState state;
    hub::DockFailureReasons reasons;
    juce::String lastLoggedPhase;
    juce::Colour colour;

    WordButton pauseButton{"PAUSE", 10.0f, WordButton::Spacing::wide, true};
    WordButton cancelButton{"CANCEL", 10.0f, WordButton::Spacing::wide, false};
    WordButton helpLink{"HAVING TROUBLE DOWNLOADING?", 11.0f, WordButton::Spacing::tight, false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubDock)
};
