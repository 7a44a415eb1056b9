/*
 * Gives tests a way to read a window's size, pixels and position on the X server, and to send
 * input to it as a person would. Reads go through the Xlib connection opened in the constructor,
 * and each one returns empty, invalid, false or nothing when that connection or the window is
 * missing. Input is sent by running xdotool as a child process through runTool. clickAt and
 * dragToScreen combine those tool runs with pointer checks and coordinate translation.
 */
#include "WindowDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <iostream>

namespace hub::test
{
namespace
{
// Each xdotool run must end within this many milliseconds, or it counts as failed and its output
// is printed.
constexpr int toolTimeoutMs = 20000;

// Counts the trailing zero bits of a channel mask, so masking a pixel and shifting right puts the
// channel at bit 0; for example, mask 0xff0000 gives 16. A zero mask gives 0 rather than looping
// forever.
int shiftFor (unsigned long mask)
{
    int shift = 0;

    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}
} // namespace

WindowDriver::WindowDriver()
    : display (XOpenDisplay (nullptr))
{
    // A window that goes away between two looks is a failed check, not a reason to end the test run.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

WindowDriver::~WindowDriver()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

// The rectangle sits at 0,0. A window that is gone makes XGetWindowAttributes return 0 under the
// silent error handler, which gives an empty rectangle.
juce::Rectangle<int> WindowDriver::windowSize (unsigned long window)
{
    XWindowAttributes attributes{};

    if (display == nullptr || XGetWindowAttributes (display, window, &attributes) == 0)
        return {};

    return {attributes.width, attributes.height};
}

juce::Image WindowDriver::capture (unsigned long window)
{
    const auto size = windowSize (window);

    if (size.isEmpty())
        return {};

    auto* ximage = XGetImage (display, window, 0, 0, (unsigned int) size.getWidth(),
                              (unsigned int) size.getHeight(), AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), false);
    // Each channel is masked and shifted down, then cast to 8 bits: pixel 0x336699 with red mask
    // 0xff0000 gives (0x330000 >> 16) = 0x33.
    const auto redShift = shiftFor (ximage->red_mask), greenShift = shiftFor (ximage->green_mask),
               blueShift = shiftFor (ximage->blue_mask);

    {
        // The block ends the BitmapData's lifetime before the XImage is freed and the image is
        // returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < size.getHeight(); ++y)
            for (int x = 0; x < size.getWidth(); ++x)
            {
                const auto value = XGetPixel (ximage, x, y);
                pixels.setPixelColour (
                    x, y,
                    juce::Colour ((juce::uint8) ((value & ximage->red_mask) >> redShift),
                                  (juce::uint8) ((value & ximage->green_mask) >> greenShift),
                                  (juce::uint8) ((value & ximage->blue_mask) >> blueShift)));
            }
    }

    // The juce image already holds copied pixels, so the XImage can go.
    XDestroyImage (ximage);
    return image;
}

bool WindowDriver::runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;

    // Both streams are captured so that a failure message shows whatever the tool said.
    if (! tool.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    const auto output = tool.readAllProcessOutput();

    // Success needs both an exit within the timeout and exit code 0; anything else prints the
    // command line and its output.
    if (tool.waitForProcessToFinish (toolTimeoutMs) && tool.getExitCode() == 0)
        return true;

    std::cerr << arguments.joinIntoString (" ") << ": " << output << std::endl;
    return false;
}

bool WindowDriver::clickAt (unsigned long window, juce::Point<int> point, int button)
{
    // The pointer is placed first and checked, then clicked where it is.
    const juce::StringArray move{"xdotool",
                                 "mousemove",
                                 "--window",
                                 juce::String ((juce::int64) window),
                                 juce::String (point.x),
                                 juce::String (point.y)};

    // The click is sent only once the pointer is confirmed at the point, because the click has no
    // window argument and lands wherever the pointer is. Three failed placements return false.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (runTool (move) && pointerIsAt (window, point))
            return runTool ({"xdotool", "click", juce::String (button)});

    return false;
}

std::optional<juce::Point<int>> WindowDriver::toScreen (unsigned long window, juce::Point<int> point)
{
    if (display == nullptr)
        return std::nullopt;

    int x = 0, y = 0;
    Window child = 0;

    if (XTranslateCoordinates (display, window, DefaultRootWindow (display), point.x, point.y, &x, &y,
                               &child) == 0)
        return std::nullopt;

    return juce::Point<int> (x, y);
}

bool WindowDriver::dragToScreen (unsigned long window, juce::Point<int> from, juce::Point<int> screenTarget)
{
    const auto start = toScreen (window, from);

    if (! start.has_value())
        return false;

    // Moves use absolute screen coordinates, with no window argument.
    const auto moveTo = [this] (juce::Point<int> p) {
        return runTool ({"xdotool", "mousemove", juce::String (p.x), juce::String (p.y)});
    };

    if (! moveTo (*start) || ! runTool ({"xdotool", "mousedown", "1"}))
        return false;

    // A few small steps first (a drag starts past a threshold), then on to the target; every step gives
    // the programs time to exchange their drag messages.
    bool ok = true;
    // Three steps of 4 pixels to the right (start+4, +8, +12) cross the drag threshold and end
    // where from2 begins.
    for (int step = 1; step <= 3 && ok; ++step)
    {
        ok = moveTo (*start + juce::Point<int> (step * 4, 0));
        juce::Thread::sleep (60);
    }

    constexpr int steps = 24;
    const auto from2 = *start + juce::Point<int> (12, 0);

    for (int step = 1; step <= steps && ok; ++step)
    {
        // Linear steps from from2: with a difference of (240, 0), step 1 moves 240*1/24 = 10
        // pixels, and step 24 lands exactly on screenTarget.
        ok = moveTo (from2 + (screenTarget - from2) * step / steps);
        juce::Thread::sleep (50);
    }

    // Hovering over the target for a moment lets it answer the last position before the drop.
    for (int wiggle = 0; wiggle < 4 && ok; ++wiggle)
    {
        // The x offset alternates 0, 1, 0, 1, so the last hover is one pixel right of
        // screenTarget.
        ok = moveTo (screenTarget + juce::Point<int> (wiggle % 2, 0));
        juce::Thread::sleep (120);
    }

    // The button is released even after a failed move so it is not left held; the result is false
    // in that case.
    return runTool ({"xdotool", "mouseup", "1"}) && ok;
}

bool WindowDriver::pointerIsAt (unsigned long window, juce::Point<int> point)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // The x and y values are relative to the given window; XQueryPointer returns 0 when the
    // pointer is on another screen.
    return display != nullptr &&
           XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) != 0 &&
           x == point.x && y == point.y;
}

bool WindowDriver::resize (unsigned long window, int width, int height)
{
    return runTool ({"xdotool", "windowsize", juce::String ((juce::int64) window), juce::String (width),
                     juce::String (height)});
}

bool WindowDriver::type (const juce::String& text)
{
    // There is a 15 ms pause between keystrokes, and "--" ends the options, so text starting with
    // a dash is typed rather than parsed.
    return runTool ({"xdotool", "type", "--delay", "15", "--", text});
}

bool WindowDriver::key (const juce::String& keyName)
{
    return runTool ({"xdotool", "key", "--", keyName});
}

bool WindowDriver::save (const juce::Image& image, const juce::File& file)
{
    if (! image.isValid())
        return false;

    // The old file is deleted first because juce::FileOutputStream appends to an existing file.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace hub::test
