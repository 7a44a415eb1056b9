#include "X11Probe.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hub::test
{
namespace
{
juce::String windowName (Display* display, Window window)
{
    XTextProperty property{};

    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return {};

    juce::String name (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (property.value)),
                       (size_t) property.nitems);
    XFree (property.value);
    return name;
}

long windowProcessId (Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);

    if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                            &remaining, &data) != Success ||
        data == nullptr)
        return -1;

    const auto pid = (count == 1 && format == 32) ? (long) *reinterpret_cast<unsigned long*> (data) : -1;
    XFree (data);
    return pid;
}

bool isViewable (Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}
} // namespace

X11Probe::X11Probe()
    : display (XOpenDisplay (nullptr))
{
    // The toolkit may replace a window between a look-up and a close request; that is a lost request to
    // retry, not a reason to end the test run.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // JUCE only looks these atoms up (it does not create them), expecting a window manager to have made
    // them. The virtual X server has no window manager, so make them here before the hub starts; they then
    // live as long as this connection keeps the server from resetting.
    if (display != nullptr)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }
}

X11Probe::~X11Probe()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

std::optional<unsigned long> X11Probe::findViewableWindow (const juce::String& title, long processId)
{
    if (display == nullptr)
        return std::nullopt;

    // Under a window manager the program's window sits inside the manager's frame, one level down.
    return findViewableWindowBelow (DefaultRootWindow (display), title, processId, 2);
}

std::optional<unsigned long> X11Probe::findViewableWindowBelow (unsigned long window,
                                                                const juce::String& title, long processId,
                                                                int levels)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (levels == 0 || XQueryTree (display, (Window) window, &root, &parent, &children, &count) == 0)
        return std::nullopt;

    std::optional<unsigned long> found;

    for (unsigned int i = 0; i < count && ! found; ++i)
        if (isViewable (display, children[i]) && windowName (display, children[i]) == title &&
            (processId == anyProcess || windowProcessId (display, children[i]) == processId))
            found = children[i];

    for (unsigned int i = 0; i < count && ! found; ++i)
        found = findViewableWindowBelow (children[i], title, processId, levels - 1);

    if (children != nullptr)
        XFree (children);

    return found;
}

std::vector<juce::Image> X11Probe::windowIcons (unsigned long window)
{
    std::vector<juce::Image> icons;

    if (display == nullptr)
        return icons;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto iconAtom = XInternAtom (display, "_NET_WM_ICON", False);

    if (XGetWindowProperty (display, (Window) window, iconAtom, 0, 1 << 20, False, XA_CARDINAL, &type,
                            &format, &count, &remaining, &data) != Success ||
        data == nullptr)
        return icons;

    // Xlib hands 32-bit items as longs: width, height, then width * height ARGB pixels, per icon.
    const auto* items = reinterpret_cast<const unsigned long*> (data);

    for (unsigned long at = 0; at + 2 <= count;)
    {
        const auto width = (int) items[at], height = (int) items[at + 1];

        if (width <= 0 || height <= 0 || at + 2 + (unsigned long) (width * height) > count)
            break;

        juce::Image icon (juce::Image::ARGB, width, height, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                icon.setPixelAt (
                    x, y, juce::Colour ((juce::uint32) items[at + 2 + (unsigned long) (y * width + x)]));

        icons.push_back (icon);
        at += 2 + (unsigned long) (width * height);
    }

    XFree (data);
    std::sort (icons.begin(), icons.end(),
               [] (const juce::Image& a, const juce::Image& b) { return a.getWidth() > b.getWidth(); });
    return icons;
}

bool X11Probe::focusIsInside (unsigned long window)
{
    if (display == nullptr)
        return false;

    Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);

    // Walk up from the focused window: the program may have given the focus to a child of its window.
    while (focused != 0 && focused != PointerRoot && focused != DefaultRootWindow (display))
    {
        if (focused == (Window) window)
            return true;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, focused, &root, &parent, &children, &count) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        focused = parent;
    }

    return false;
}

bool X11Probe::windowManagerRuns()
{
    if (display == nullptr)
        return false;

    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);

    if (XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                            &format, &count, &remaining, &data) != Success)
        return false;

    const auto announced = data != nullptr && count == 1;

    if (data != nullptr)
        XFree (data);

    return announced;
}

bool X11Probe::requestClose (unsigned long window)
{
    if (display == nullptr)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    const auto sent = XSendEvent (display, window, False, NoEventMask, &event) != 0;
    XFlush (display);
    return sent;
}
} // namespace hub::test
