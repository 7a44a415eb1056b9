#pragma once

#include "app/WindowRepaintWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <future>
#include <memory>

class HubShellComponent;

/** The hub's one main window; its content is the shell component. Message thread only. */
class HubLiteWindow final : public juce::DocumentWindow
{
public:
    static constexpr const char* title = "OMBRIX HUB";

    HubLiteWindow();

    /** Replaces what the close button does (the notification-area icon hides the window instead of quitting).
        Without a handler the close button quits the application. */
    void setCloseHandler (std::function<void()> handler);

    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;

    /** Shows the window, un-minimises it and makes it the active window. */
    void bringToFront();

    HubShellComponent* getShell() const;

private:
    struct IconPictures
    {
        juce::Image large, small;
    };

    static IconPictures drawIconPictures();
    void bindWindowIcon (std::future<IconPictures> pictures);

    std::function<void()> closeHandler;
    std::unique_ptr<WindowRepaintWatch> repaintWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HubLiteWindow)
};
