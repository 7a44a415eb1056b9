// Start-up comparison against the smallest JUCE window built from the same JUCE: time from exec to the
// first top-level window being mapped and to its first painted frame, and resident memory two seconds after
// start. The hub is started twice a round: signed out, until its sign-in card is painted, and with a stored
// session, until its signed-in view is painted (both read back from the window's pixels).
//
//   hub_startup_bench <hub binary> <reference binary> [rounds]
//
// Run it under an X server (xvfb-run) with XDG_CONFIG_HOME pointing at a scratch folder. Rounds alternate
// between the programs so that machine noise hits them alike; the report gives medians and the hub's ratios
// to the reference.

#include "account/SessionStore.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

struct Sample
{
    double mapMs = 0;
    double paintMs = 0; ///< until the expected picture showed
    double residentMb = 0;
};

/** True once the mapped window shows what the run waits for. */
using PaintCheck = std::function<bool (Display*, Window)>;

constexpr unsigned long backgroundRgb = 0x17181b;   // the reference window's fill, and the hub's background
constexpr unsigned long sendButtonRgb = 0xffffff;   // the sign-in card's SEND LOGIN CODE
constexpr unsigned long panelOutlineRgb = 0x26282e; // the signed-in panel's outline
constexpr unsigned long barLineRgb = 0x2e3138;      // the chrome bar's bottom line, signed in only

bool pixelIs (Display* display, Window window, int x, int y, unsigned long rgb)
{
    auto* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);

    if (image == nullptr)
        return false;

    const auto value = XGetPixel (image, 0, 0) & 0xffffff;
    XDestroyImage (image);
    return value == rgb;
}

bool windowSize (Display* display, Window window, int& width, int& height)
{
    XWindowAttributes attributes{};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return false;

    width = attributes.width;
    height = attributes.height;
    return true;
}

bool referencePainted (Display* display, Window window)
{
    int w = 0, h = 0;
    return windowSize (display, window, w, h) && pixelIs (display, window, w / 2, h / 2, backgroundRgb);
}

// The card is 520 wide and, with the Google door and no error, 525 high, centred; its send button's top-left
// corner lies 40 + 157 + 102 + 77 pixels below the card's top and 40 in from its left.
bool signInCardPainted (Display* display, Window window)
{
    int w = 0, h = 0;
    return windowSize (display, window, w, h) &&
           pixelIs (display, window, (w - 520) / 2 + 44, (h - 525) / 2 + 376 + 4, sendButtonRgb);
}

// The signed-in panel is 520 x 300, centred below the 48-pixel chrome bar.
bool signedInViewPainted (Display* display, Window window)
{
    int w = 0, h = 0;
    return windowSize (display, window, w, h) && pixelIs (display, window, w / 2, 47, barLineRgb) &&
           pixelIs (display, window, (w - 520) / 2, 48 + (h - 48 - 300) / 2, panelOutlineRgb);
}

std::optional<pid_t> spawn (const std::string& binary)
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*> (binary.c_str()), nullptr};

    if (posix_spawn (&pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0)
        return std::nullopt;

    return pid;
}

/** Handles the events that arrived; the newest top-level window mapped, if any. */
std::optional<Window> newestMapped (Display* display)
{
    std::optional<Window> mapped;

    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        if (event.type == MapNotify && event.xmap.event == DefaultRootWindow (display))
            mapped = event.xmap.window;
    }

    return mapped;
}

std::optional<Window> waitForMap (Display* display, Clock::time_point deadline)
{
    const int fd = ConnectionNumber (display);

    while (Clock::now() < deadline)
    {
        if (const auto mapped = newestMapped (display))
            return mapped;

        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (fd, &readable);
        timeval timeout{0, 2000};
        select (fd + 1, &readable, nullptr, nullptr, &timeout);
    }

    return std::nullopt;
}

double residentMegabytes (pid_t pid)
{
    std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;

    return 0;
}

std::optional<Sample> measure (Display* display, const std::string& binary, const PaintCheck& painted)
{
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, True);

    const auto started = Clock::now();
    const auto deadline = started + std::chrono::seconds (20);
    const auto pid = spawn (binary);

    if (! pid)
        return std::nullopt;

    const auto elapsedMs = [started]
    { return std::chrono::duration<double, std::milli> (Clock::now() - started).count(); };

    auto window = waitForMap (display, deadline);
    const auto mapMs = elapsedMs();
    bool shown = false;

    // The first window mapped may be a short-lived helper of the toolkit, so later maps are followed too.
    while (window && ! shown && Clock::now() < deadline)
    {
        if (const auto later = newestMapped (display))
            window = later;

        shown = painted (display, *window);

        if (! shown)
            usleep (500);
    }

    const auto paintMs = elapsedMs();

    while (Clock::now() < started + std::chrono::seconds (2))
        usleep (10000);

    const auto resident = residentMegabytes (*pid);
    kill (*pid, SIGTERM);
    waitpid (*pid, nullptr, 0);

    if (! shown)
        return std::nullopt;

    return Sample{mapMs, paintMs, resident};
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/** Each scenario's own support folder under the scratch folder the run was given. */
std::string supportHome (const std::string& name)
{
    const char* base = std::getenv ("XDG_CONFIG_HOME");
    return std::string (base != nullptr ? base : "/tmp/ombrix-startup-bench") + "/" + name;
}

struct Scenario
{
    const char* name;
    std::string binary;
    std::string configHome; ///< empty: the environment as it is
    PaintCheck painted;
    std::vector<Sample> samples;
};

double medianOf (const std::vector<Sample>& samples, double Sample::*field)
{
    std::vector<double> values;

    for (const auto& sample : samples)
        values.push_back (sample.*field);

    return median (values);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <hub binary> <reference binary> [rounds]\n", argv[0]);
        return 2;
    }

    const std::string hub = argv[1], reference = argv[2];
    const int rounds = argc > 3 ? std::max (1, std::atoi (argv[3])) : 7;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "no X server: run under xvfb-run\n");
        return 2;
    }

    // A window read back while it is still being set up (or already gone) is not worth stopping for.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // No service is needed: the signed-out hub's requests go to a closed loopback port.
    setenv ("API_BASE_URL", "http://127.0.0.1:9", 1);
    setenv ("GOOGLE_START_URL", "http://127.0.0.1:9/api/googleStart", 1);

    std::vector<Scenario> scenarios;
    scenarios.push_back ({"empty JUCE window", reference, {}, referencePainted, {}});
    scenarios.push_back ({"hub, sign-in card", hub, supportHome ("signed-out"), signInCardPainted, {}});
    scenarios.push_back ({"hub, signed in", hub, supportHome ("signed-in"), signedInViewPainted, {}});

    // A stored session that never expires locally (the token is not a three-part token).
    setenv ("XDG_CONFIG_HOME", scenarios[2].configHome.c_str(), 1);

    if (! hub::saveSession ("bench@example.com", "startup-bench-token"))
    {
        std::fprintf (stderr, "could not store the signed-in scenario's session\n");
        return 1;
    }

    for (int round = 0; round < rounds; ++round)
    {
        for (auto& scenario : scenarios)
        {
            if (! scenario.configHome.empty())
                setenv ("XDG_CONFIG_HOME", scenario.configHome.c_str(), 1);

            const auto sample = measure (display, scenario.binary, scenario.painted);

            if (! sample)
            {
                std::fprintf (stderr, "%s: no window, or not the expected picture\n", scenario.name);
                return 1;
            }

            scenario.samples.push_back (*sample);
        }
    }

    XCloseDisplay (display);

    const auto refMap = medianOf (scenarios[0].samples, &Sample::mapMs);
    const auto refPaint = medianOf (scenarios[0].samples, &Sample::paintMs);
    const auto refMemory = medianOf (scenarios[0].samples, &Sample::residentMb);

    std::printf ("rounds: %d\n", rounds);
    std::printf ("%-18s map %6.1f ms, painted %6.1f ms, resident %5.1f MB\n", scenarios[0].name, refMap,
                 refPaint, refMemory);

    for (size_t i = 1; i < scenarios.size(); ++i)
    {
        const auto map = medianOf (scenarios[i].samples, &Sample::mapMs);
        const auto paint = medianOf (scenarios[i].samples, &Sample::paintMs);
        const auto memory = medianOf (scenarios[i].samples, &Sample::residentMb);
        std::printf ("%-18s map %6.1f ms, painted %6.1f ms, resident %5.1f MB\n", scenarios[i].name, map,
                     paint, memory);
        std::printf ("%-18s ratio to the empty window: map %.2fx, painted %.2fx (goal <= 1.5x), memory %.2fx "
                     "(goal <= 2x)\n",
                     "", map / refMap, paint / refPaint, memory / refMemory);
    }

    return 0;
}
