// Start-up comparison against the smallest JUCE window built from the same JUCE: time from exec to the
// first top-level window being mapped and to its first painted frame, and resident memory two seconds after
// start. The hub is started twice a round: signed out, until its sign-in card is painted, and with a stored
// session, until its signed-in view is painted (both read back from the window's pixels).
//
// Memory of the signed-in hub at work: the hub signed in to the demo account of a local service started by
// this program (the demo catalog loaded, the product stage shown), its resident memory read 5 s after its
// first painted frame, against the empty window's read the same way in the same rounds. Goal: <= 2.5x.
//
// Memory after a person visited every page: the same demo account, walked with real clicks (XTest) on the
// chrome bar's words through STORE, SAMPLES, MANAGE and SYSTEM (each page given a few seconds, as a person
// looks at it) and back to LIBRARY, its resident memory read 5 s after MY PRODUCTS shows again. Goal: <= 2.5x
// of the empty window's late read.
//
//   hub_startup_bench <hub binary> <reference binary> [rounds]
//
// Run it under an X server (xvfb-run) with XDG_CONFIG_HOME pointing at a scratch folder. Rounds alternate
// between the programs so that machine noise hits them alike; the report gives medians and the hub's ratios
// to the reference.

#include "account/SessionStore.h"
#include "core/HubConfig.h"
#include "core/HubNavigation.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxDataProtection.h"

#include <DevService.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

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
    double anonymousMb = 0; ///< of residentMb, the part not backed by files (heap, pixels, stacks)
};

/** True once the mapped window shows what the run waits for. */
using PaintCheck = std::function<bool (Display*, Window)>;

constexpr unsigned long backgroundRgb = 0x17181b;   // the reference window's fill, and the hub's background
constexpr unsigned long sendButtonRgb = 0xffffff;   // the sign-in card's SEND LOGIN CODE
constexpr unsigned long panelOutlineRgb = 0x26282e; // the signed-in panel's outline
constexpr unsigned long barLineRgb = 0x26282e;      // the chrome bar's bottom line, signed in only
constexpr unsigned long railOutlineRgb = 0x2e3138;  // the outline of the product stage's rail
constexpr int lateReadSeconds = 5;                  // the memory read of the at-work scenarios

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

// The signed-in view is the product stage under the 48-pixel chrome bar: its rail's outline sits 24 pixels
// in from the stage's left edge and top (the stage is at most 1440 wide, centred, and centred vertically
// when the page is taller than its content).
bool signedInViewPainted (Display* display, Window window)
{
    int w = 0, h = 0;

    if (! windowSize (display, window, w, h))
        return false;

    const auto pageHeight = h - 48;
    const auto stageWidth = std::min (w, 1440);
    const auto e = (w - stageWidth + 1) / 2;
    const auto o = std::max (0, pageHeight - (676 + (pageHeight < 900 ? 88 : 176))) / 2;
    return pixelIs (display, window, w / 2, 47, barLineRgb) &&
           pixelIs (display, window, e + 24, 48 + o + 24 + 20, railOutlineRgb);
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

//==============================================================================
// The walk through every page, with real input: the pointer is moved and clicked through XTest, and the
// hub's log says when a page was shown.

constexpr int pageDwellMs = 3000; // a person looks at a page: its pictures and rows load meanwhile
constexpr int pageShowTimeoutMs = 15000;

int linesContaining (const juce::File& log, const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int count = 0;

    for (const auto& line : lines)
        if (line.contains (text))
            ++count;

    return count;
}

/** Where the chrome bar's words start: the first drawn column right of the mark (the words never start
    left of 145); nothing while the bar is not drawn. */
std::optional<int> navWordsLeft (Display* display, Window window)
{
    int w = 0, h = 0;

    if (! windowSize (display, window, w, h) || w < 600)
        return std::nullopt;

    auto* strip = XGetImage (display, window, 145, 20, (unsigned int) (w - 145), 20, AllPlanes, ZPixmap);

    if (strip == nullptr)
        return std::nullopt;

    std::optional<int> left;

    for (int x = 0; x < w - 145 && ! left; ++x)
        for (int y = 0; y < 20 && ! left; ++y)
            if ((XGetPixel (strip, x, y) & 0xffffff) != backgroundRgb)
                left = 145 + x;

    XDestroyImage (strip);
    return left;
}

bool clickWindowAt (Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;

    if (XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child) ==
        0)
        return false;

    XTestFakeMotionEvent (display, DefaultScreen (display), rootX, rootY, CurrentTime);
    XSync (display, False);
    usleep (50000);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    return true;
}

/** Clicks a word of the chrome bar until the log says its page was shown (a click that lands while the
    window is busy is repeated, as a person would). */
bool openByWord (Display* display, Window window, const juce::File& log, hub::Nav nav)
{
    const auto line = hub::pageLogLine (hub::pageForNav (nav));
    const auto before = linesContaining (log, line);
    const auto deadline = Clock::now() + std::chrono::milliseconds (pageShowTimeoutMs);

    while (Clock::now() < deadline)
    {
        if (const auto left = navWordsLeft (display, window))
            clickWindowAt (display, window, *left + hub::navWordOffsets[(size_t) nav] + 14, 30);

        for (int look = 0; look < 20; ++look)
        {
            if (linesContaining (log, line) > before)
                return true;

            usleep (50000);
        }
    }

    return false;
}

/** STORE, SAMPLES, MANAGE and SYSTEM, each for a while, then back to LIBRARY. */
bool visitEveryPage (Display* display, Window window)
{
    const auto log = HubConfig::logFile();

    for (auto nav : {hub::Nav::store, hub::Nav::samples, hub::Nav::manage, hub::Nav::system})
    {
        if (! openByWord (display, window, log, nav))
        {
            std::fprintf (stderr, "the walk could not open %s\n", hub::navWord (nav));
            return false;
        }

        usleep (pageDwellMs * 1000);
    }

    return openByWord (display, window, log, hub::Nav::library);
}

double smapsMegabytes (pid_t pid, const std::string& field)
{
    std::ifstream rollup ("/proc/" + std::to_string (pid) + "/smaps_rollup");
    std::string line;

    while (std::getline (rollup, line))
        if (line.rfind (field + ":", 0) == 0)
            return std::stod (line.substr (field.size() + 1)) / 1024.0;

    return 0;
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

/** Runs the program until it shows the expected picture and reads its resident memory: 2 s after start,
    or, with lateRead, lateReadSeconds after the picture showed. With walk, the pages are visited first and
    the picture waited for again once the walk is back. */
std::optional<Sample> measure (Display* display, const std::string& binary, const PaintCheck& painted,
                               bool lateRead, bool walk = false)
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

    if (shown && walk)
    {
        shown = visitEveryPage (display, *window);

        while (shown && ! painted (display, *window))
        {
            shown = Clock::now() < started + std::chrono::seconds (120);
            usleep (500);
        }
    }

    const auto readAt =
        lateRead ? Clock::now() + std::chrono::seconds (lateReadSeconds) : started + std::chrono::seconds (2);

    while (Clock::now() < readAt)
        usleep (10000);

    const auto resident = residentMegabytes (*pid);
    const auto anonymous = smapsMegabytes (*pid, "Anonymous");
    kill (*pid, SIGTERM);
    waitpid (*pid, nullptr, 0);

    if (! shown)
        return std::nullopt;

    return Sample{mapMs, paintMs, resident, anonymous};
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
    bool lateRead = false; ///< memory read lateReadSeconds after the first painted frame
    std::string apiBase;   ///< empty: the closed port
    std::vector<Sample> samples;
    bool walk = false; ///< every page visited before the late read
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

    // The start-up scenarios need no service: their requests go to a closed loopback port.
    const char* const closedBase = "http://127.0.0.1:9";

    std::vector<Scenario> scenarios;
    scenarios.push_back ({"empty JUCE window", reference, {}, referencePainted, {}});
    scenarios.push_back ({"hub, sign-in card", hub, supportHome ("signed-out"), signInCardPainted, {}});
    scenarios.push_back ({"hub, signed in", hub, supportHome ("signed-in"), signedInViewPainted, {}});

    // The at-work pair: the demo account of a local service against the empty window, both read late.
    devservice::DevService::Options serviceOptions;
    serviceOptions.generateLargeFile = false;
    devservice::DevService service (serviceOptions);

    if (! service.start())
    {
        std::fprintf (stderr, "could not start the local service\n");
        return 1;
    }

    const auto serviceBase = service.baseUrl().toStdString();
    scenarios.push_back (
        {"empty JUCE window, 5 s after its first frame", reference, {}, referencePainted, true, {}});
    scenarios.push_back ({"hub, demo catalog, 5 s after its first frame", hub, supportHome ("demo"),
                          signedInViewPainted, true, serviceBase});
    scenarios.push_back ({"hub, demo catalog, every page visited, 5 s after MY PRODUCTS",
                          hub,
                          supportHome ("demo"),
                          signedInViewPainted,
                          true,
                          serviceBase,
                          {},
                          true});

    // A stored session that never expires locally (the token is not a three-part token).
    setenv ("XDG_CONFIG_HOME", scenarios[2].configHome.c_str(), 1);

    if (! hub::saveSession ("bench@example.com", "startup-bench-token"))
    {
        std::fprintf (stderr, "could not store the signed-in scenario's session\n");
        return 1;
    }

    // The session is protected with the key of the scenario's own support folder, which the hub reads.
    setenv ("XDG_CONFIG_HOME", scenarios[4].configHome.c_str(), 1);
    auto demoServices = hub::platform::services();
    demoServices.dataProtection = hub::platform::LinuxDataProtection::createForCurrentUser();
    const hub::platform::ScopedServices withDemoKey (demoServices);

    if (! hub::saveSession ("demo@ombrix.test", service.signToken ("demo@ombrix.test")))
    {
        std::fprintf (stderr, "could not store the demo scenario's session\n");
        return 1;
    }

    for (int round = 0; round < rounds; ++round)
    {
        for (auto& scenario : scenarios)
        {
            if (! scenario.configHome.empty())
                setenv ("XDG_CONFIG_HOME", scenario.configHome.c_str(), 1);

            const auto apiBase = scenario.apiBase.empty() ? std::string (closedBase) : scenario.apiBase;
            setenv ("API_BASE_URL", apiBase.c_str(), 1);
            setenv ("GOOGLE_START_URL", (apiBase + "/api/googleStart").c_str(), 1);

            const auto sample =
                measure (display, scenario.binary, scenario.painted, scenario.lateRead, scenario.walk);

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

    for (size_t i = 1; i < 3; ++i)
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

    const auto lateReference = medianOf (scenarios[3].samples, &Sample::residentMb);
    const auto lateHub = medianOf (scenarios[4].samples, &Sample::residentMb);
    std::printf ("%s: resident %5.1f MB\n", scenarios[3].name, lateReference);
    std::printf ("%s: resident %5.1f MB\n", scenarios[4].name, lateHub);
    std::printf ("%-18s memory ratio to the empty window at work: %.2fx (goal <= 2.5x)\n", "",
                 lateHub / lateReference);

    const auto walked = medianOf (scenarios[5].samples, &Sample::residentMb);
    std::printf ("%s: resident %5.1f MB (not file-backed %5.1f MB)\n", scenarios[5].name, walked,
                 medianOf (scenarios[5].samples, &Sample::anonymousMb));
    std::printf ("%-18s memory ratio to the empty window after every page: %.2fx (goal <= 2.5x)\n", "",
                 walked / lateReference);
    return 0;
}
