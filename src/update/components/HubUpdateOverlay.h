#pragma once

#include "ui/HubButtons.h"
#include "update/UpdateBarController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The centred card on an opaque backdrop that announces a newer hub once per launch (unless postponed),
    with its release notes, UPDATE, REMIND ME LATER and, after the installer opened, DISMISS. It follows
    the update bar's flow and copies its decision on every reevaluate(). The controller belongs to the one
    who made the overlay and must outlive it. Message thread.
*/
class HubUpdateOverlay final : public juce::Component
{
public:
    explicit HubUpdateOverlay (hub::UpdateBarController& controllerToWatch);
    ~HubUpdateOverlay() override;

    /** Copies the decision and the bar's state again and shows or hides itself; true when now visible. */
    bool reevaluate();

    /** Called after each button press (the shell refreshes the overlay and puts the focus back). */
    std::function<void()> onChanged;

    /** The card's bounds inside the overlay. */
    juce::Rectangle<int> getCardBounds() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int cardWidth = 520;
    static constexpr int notesWidth = 456;
    static constexpr int notesLimit = 200;

private:
    /** The release notes, wrapped to the notes width and as tall as their text. */
    class Notes final : public juce::Component
    {
    public:
        void setText (const juce::String& text);
        void paint (juce::Graphics&) override;

    private:
        juce::TextLayout layout;
        juce::AttributedString attributed;
    };

    int statePart() const;
    int notesBlockEnd() const;
    void pressed (const std::function<void (hub::UpdateBarController&)>& action);

    hub::UpdateBarController& controller;
    hub::UpdateBarController::OverlayView view;

    juce::Viewport notesViewport;
    Notes notes;
    HubActionButton update{"UPDATE"};
    HubMutedTextButton remindLater{"REMIND ME LATER"};
    HubMutedTextButton dismiss{"DISMISS"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubUpdateOverlay)
};
