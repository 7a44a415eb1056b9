#pragma once

#include <juce_core/juce_core.h>

namespace hub::platform
{
/** Asks the desktop's file manager to show a file selected in its folder, through the freedesktop
    org.freedesktop.FileManager1 D-Bus interface (ShowItems) on the session bus. False when there is no
    session bus, no file manager offers the interface, or it refused or did not answer in time. Blocks up to
    the time-out: call it from a worker thread.

    The bus is the one named by DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus; without either nothing
    is tried, so no bus daemon is ever launched on the user's behalf. */
bool showItemInFileManager (const juce::File& file, int timeoutMs = 3000);
} // namespace hub::platform
