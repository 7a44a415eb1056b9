#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <mutex>
#include <thread>

struct _XDisplay;

namespace hub::test
{
/** A small top-level window of the test's own that accepts file drops the way a host or a file manager
    does (the XDND protocol, version 5): it answers every position with a copy, converts the drop's
    text/uri-list selection and records the paths it received, and the action the source asked for. Runs
    its own X connection and event thread. */
class XdndDropTarget final
{
public:
    /** Creates and maps the window at a screen area (above every other window). */
    explicit XdndDropTarget (juce::Rectangle<int> screenArea);
    ~XdndDropTarget();

    bool isOpen() const { return window != 0; }
    juce::Rectangle<int> area() const { return bounds; }

    /** The local paths dropped so far (URIs decoded). */
    juce::StringArray droppedFiles() const;

    /** Every action a position message asked for ("XdndActionCopy", ...). */
    juce::StringArray requestedActions() const;

    /** The raw text of the last drop. */
    juce::String lastUriList() const;

private:
    void run();
    void handle (void* event);
    void sendToSource (unsigned long type, long l1, long l2, long l3, long l4);

    ::_XDisplay* display = nullptr;
    unsigned long window = 0, source = 0;
    juce::Rectangle<int> bounds;
    std::atomic<bool> stopping{false};
    std::thread loop;
    mutable std::mutex lock;
    juce::StringArray files, actions;
    juce::String uriList;
};
} // namespace hub::test
