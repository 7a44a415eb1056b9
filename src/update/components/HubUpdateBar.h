#pragma once

#include "ui/HubButtons.h"
#include "update/UpdateBarController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The small floating card at the bottom right of the window that offers a newer hub, shows its download
    and the checks, and opens the installer. A view over UpdateBarController: it lays out, paints and
    forwards presses. Visible exactly when the controller's state is not hidden, from the next message on:
    changes and progress are coalesced into one look at the controller. The controller belongs to the one
    who made the bar (the overlay watches it too) and must outlive the bar. Message thread.
*/
class HubUpdateBar final : public juce::Component, private juce::AsyncUpdater
{
public:
    /** Takes over the controller's change handlers while the bar lives. */
    explicit HubUpdateBar (hub::UpdateBarController& controllerToWatch);
    ~HubUpdateBar() override;

    /** The width the bar asks for; constant while the numbers of a download change. */
    int getWantedWidth() const;

    /** Called after every state change (the shell lays itself out again). */
    std::function<void()> onChanged;

    /** Called when the update overlay may have to appear, go or follow the progress. */
    std::function<void()> onOverlayMayChange;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 12-pixel title face and the 10-pixel status face. */
    static juce::Font titleFont();
    static juce::Font statusFont();

private:
    void handleAsyncUpdate() override;
    void refresh();
    int buttonsWidth (const hub::UpdateBarController::BarView& view) const;
    int primaryWidth() const;

    hub::UpdateBarController& controller;
    hub::UpdateBarController::BarView view;
    bool stateChanged = false; ///< since the last look: the shell lays itself out again

    HubActionButton primary{"DOWNLOAD"};
    HubMutedTextButton secondary{"LATER"};
    HubMutedTextButton cancel{"CANCEL"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubUpdateBar)
};
