#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

struct _XDisplay;

namespace hub::test
{
/** Drives a window the way a person does, with real input events from the X server (xdotool, through
    XTest), and reads back what the window shows. */
class WindowDriver final
{
public:
    /** Connects to the X server of $DISPLAY. */
    WindowDriver();
    ~WindowDriver();

    bool connected() const { return display != nullptr; }

    /** The window's size; empty when it cannot be read. */
    juce::Rectangle<int> windowSize (unsigned long window);

    /** Asks the X server to give the window a size, as a person dragging its corner would. */
    bool resize (unsigned long window, int width, int height);

    /** What the window shows now; invalid when it cannot be read. */
    juce::Image capture (unsigned long window);

    /** Moves the pointer to a point of the window and clicks a button (1 left, 3 right). */
    bool clickAt (unsigned long window, juce::Point<int> point, int button = 1);

    /** Presses the left button at a point of the window, moves the pointer in small steps to a point of
        the screen (past any drag threshold first) and releases it there. */
    bool dragToScreen (unsigned long window, juce::Point<int> from, juce::Point<int> screenTarget);

    /** A point of the window in screen coordinates; nothing when it cannot be read. */
    std::optional<juce::Point<int>> toScreen (unsigned long window, juce::Point<int> point);

    /** Types text into whatever has the keyboard focus. */
    bool type (const juce::String& text);

    /** Presses one key by its X name ("Return", "ctrl+a"). */
    bool key (const juce::String& keyName);

    /** Writes an image as a PNG file. */
    static bool save (const juce::Image& image, const juce::File& file);

    /** True when the pointer is at the point of the window. */
    bool pointerIsAt (unsigned long window, juce::Point<int> point);

private:
    bool runTool (const juce::StringArray& arguments);

    ::_XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowDriver)
};
} // namespace hub::test
