#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

struct _XDisplay;

namespace hub::test
{
/** Looks at the X server the GUI tests run under, as a window manager would. */
class X11Probe final
{
public:
    /** Connects to the X server of $DISPLAY; create it before starting the program under test. */
    X11Probe();
    ~X11Probe();

    bool connected() const { return display != nullptr; }

    /** The first viewable top-level window of the given process (by _NET_WM_PID) whose name is exactly the
        given title; under a window manager, the one inside the manager's frame. */
    std::optional<unsigned long> findViewableWindow (const juce::String& title, long processId);

    /** For findViewableWindow: a window of any process. */
    static constexpr long anyProcess = -1;

    /** True once a window manager has announced itself on the root window (_NET_SUPPORTING_WM_CHECK). */
    bool windowManagerRuns();

    /** The pictures a window offers its window manager for its icon (_NET_WM_ICON), largest first. */
    std::vector<juce::Image> windowIcons (unsigned long window);

    /** True when the keyboard focus is on the window or one of its children. */
    bool focusIsInside (unsigned long window);

    /** Asks a window to close, as the title bar's close button does (WM_DELETE_WINDOW). */
    bool requestClose (unsigned long window);

private:
    std::optional<unsigned long> findViewableWindowBelow (unsigned long window, const juce::String& title,
                                                          long processId, int levels);

    ::_XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (X11Probe)
};
} // namespace hub::test
