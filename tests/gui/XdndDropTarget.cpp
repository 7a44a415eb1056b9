/*
 * Runs a real X11 window that plays the receiving side of an XDND drag, so tests can see what a
 * drag source sends. The constructor opens a display connection of its own, creates an
 * override-redirect window marked XdndAware at version 5, maps it and starts a polling thread.
 * From then on handle answers each XdndPosition with an XdndStatus accepting a copy, and turns
 * XdndDrop into a text/uri-list selection request. When the SelectionNotify reply arrives it
 * records the list and its file paths, then sends XdndFinished. Results sit under one mutex and
 * are read through copying getters.
 */
#include "XdndDropTarget.h"

#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace hub::test
{
namespace
{
// Passes False for only_if_exists, so unknown names are created rather than returned as None.
Atom atom (Display* d, const char* name)
{
    return XInternAtom (d, name, False);
}

// None gives an empty string; otherwise the name is copied out and the Xlib buffer freed, and a
// null reply counts as an empty name.
juce::String atomName (Display* d, Atom a)
{
    if (a == None)
        return {};

    char* name = XGetAtomName (d, a);
    juce::String text (name != nullptr ? name : "");
    if (name != nullptr)
        XFree (name);
    return text;
}
} // namespace

XdndDropTarget::XdndDropTarget (juce::Rectangle<int> screenArea)
    : bounds (screenArea)
{
    // This connection is used by the event thread alone once it starts.
    display = XOpenDisplay (nullptr);

    // Without a display the window stays 0, so isOpen reports false, no thread starts and the
    // destructor has nothing to join or destroy.
    if (display == nullptr)
        return;

    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from placing or decorating the window, so it sits
    // exactly at screenArea.
    attributes.override_redirect = True;
    attributes.background_pixel = 0x2a2d33;
    // ClientMessage and SelectionNotify reach the creating client without being selected, so this
    // mask only adds exposure and property changes.
    attributes.event_mask = ExposureMask | PropertyChangeMask;
    window =
        XCreateWindow (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(),
                       (unsigned) screenArea.getWidth(), (unsigned) screenArea.getHeight(), 0, CopyFromParent,
                       InputOutput, nullptr, CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);

    const long version = 5;
    // With format 32 Xlib reads the data as longs, which is why the version is a long.
    XChangeProperty (display, window, atom (display, "XdndAware"), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);
    XStoreName (display, window, "DROP TARGET");
    XMapRaised (display, window);
    // Waits until the server has processed the window, its property and the mapping, so a drag
    // started right after construction finds an aware window.
    XSync (display, False);
    loop = std::thread ([this] { run(); });
}

XdndDropTarget::~XdndDropTarget()
{
    // Set before the join so run leaves its loop within about one 5 ms sleep; the window and
    // connection are destroyed only after the thread has stopped using them.
    stopping = true;

    if (loop.joinable())
        loop.join();

    if (display != nullptr)
    {
        if (window != 0)
            XDestroyWindow (display, window);
        XCloseDisplay (display);
    }
}

juce::StringArray XdndDropTarget::droppedFiles() const
{
    std::lock_guard<std::mutex> guard (lock);
    return files;
}

juce::StringArray XdndDropTarget::requestedActions() const
{
    std::lock_guard<std::mutex> guard (lock);
    return actions;
}

juce::String XdndDropTarget::lastUriList() const
{
    std::lock_guard<std::mutex> guard (lock);
    return uriList;
}

void XdndDropTarget::run()
{
    // Drains every queued event, then sleeps 5 ms, so the thread never blocks inside Xlib and sees
    // stopping promptly.
    while (! stopping)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            handle (&event);
        }

        juce::Thread::sleep (5);
    }
}

// The first long is this window, as the protocol requires; XFlush sends the reply now, because run
// may go to sleep next.
void XdndDropTarget::sendToSource (unsigned long type, long l1, long l2, long l3, long l4)
{
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = (long) window;
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    XSendEvent (display, source, False, NoEventMask, &reply);
    XFlush (display);
}

void XdndDropTarget::handle (void* rawEvent)
{
    // The header takes void* so it needs no Xlib types; the event is cast back here.
    auto& event = *static_cast<XEvent*> (rawEvent);

    if (event.type == ClientMessage)
    {
        const auto& message = event.xclient;
        const auto type = message.message_type;
        // Every client message updates source, so replies go to whichever window sent the latest
        // message.
        source = (unsigned long) message.data.l[0];

        if (type == atom (display, "XdndPosition"))
        {
            {
                std::lock_guard<std::mutex> guard (lock);
                // One entry per position message, duplicates included, read from the action atom
                // in the fifth long.
                actions.add (atomName (display, (Atom) message.data.l[4]));
            }
            // Accept, ask for further positions, and take a copy.
            sendToSource (atom (display, "XdndStatus"), 1 | 2, 0, 0, (long) atom (display, "XdndActionCopy"));
        }
        else if (type == atom (display, "XdndDrop"))
        {
            // A zero timestamp falls back to CurrentTime.
            const auto time = message.data.l[2] != 0 ? (Time) message.data.l[2] : CurrentTime;
            // The selection owner stores the list in a property on this window; the answer comes
            // back later as SelectionNotify, handled below.
            XConvertSelection (display, atom (display, "XdndSelection"), atom (display, "text/uri-list"),
                               atom (display, "OMBRIX_TEST_DROP"), window, time);
            XFlush (display);
        }
    }
    else if (event.type == SelectionNotify && event.xselection.property != None)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        // Reads up to 1 << 20 32-bit units (4 MiB) and deletes the property once read.
        if (XGetWindowProperty (display, window, event.xselection.property, 0, 1 << 20, True, AnyPropertyType,
                                &actualType, &actualFormat, &count, &remaining, &data) == Success &&
            data != nullptr)
        {
            // For 8-bit data count is the byte count, so the text ends at the stored length
            // without needing a terminator.
            const juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (data)), count);
            XFree (data);

            std::lock_guard<std::mutex> guard (lock);
            // The raw text replaces the previous drop's, while files keeps growing across drops.
            uriList = text;

            for (const auto& line : juce::StringArray::fromLines (text))
                if (line.trim().startsWith ("file://"))
                    files.add (juce::URL::removeEscapeChars (line.trim().substring (7)));
        }

        // Reports success with a copy whether or not any file line was found.
        sendToSource (atom (display, "XdndFinished"), 1, (long) atom (display, "XdndActionCopy"), 0, 0);
    }
}
} // namespace hub::test
