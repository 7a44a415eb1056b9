// Start-up comparison: time from exec to the first top-level window being mapped, and resident memory two
// seconds after start, for the hub against the smallest JUCE window built from the same JUCE.
//
//   hub_startup_bench <hub binary> <reference binary> [rounds]
//
// Run it under an X server (xvfb-run). Rounds alternate between the two programs so that machine noise hits
// both alike; the report gives medians and the hub's ratios to the reference.

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
    double residentMb = 0;
};

std::optional<pid_t> spawn (const std::string& binary)
{
    pid_t pid = 0;
    char* argv[] = { const_cast<char*> (binary.c_str()), nullptr };

    if (posix_spawn (&pid, binary.c_str(), nullptr, nullptr, argv, environ) != 0)
        return std::nullopt;

    return pid;
}

bool waitForMap (Display* display, Clock::time_point deadline)
{
    const int fd = ConnectionNumber (display);

    while (Clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);

            if (event.type == MapNotify && event.xmap.event == DefaultRootWindow (display))
                return true;
        }

        fd_set readable;
        FD_ZERO (&readable);
        FD_SET (fd, &readable);
        timeval timeout { 0, 2000 };
        select (fd + 1, &readable, nullptr, nullptr, &timeout);
    }

    return false;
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

std::optional<Sample> measure (Display* display, const std::string& binary)
{
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);
    XSync (display, True);

    const auto started = Clock::now();
    const auto pid = spawn (binary);

    if (! pid)
        return std::nullopt;

    const bool mapped = waitForMap (display, started + std::chrono::seconds (20));
    const auto mapMs = std::chrono::duration<double, std::milli> (Clock::now() - started).count();

    while (Clock::now() < started + std::chrono::seconds (2))
        usleep (10000);

    const auto resident = residentMegabytes (*pid);
    kill (*pid, SIGTERM);
    waitpid (*pid, nullptr, 0);

    if (! mapped)
        return std::nullopt;

    return Sample { mapMs, resident };
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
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

    std::vector<double> hubMs, hubMb, refMs, refMb;

    for (int round = 0; round < rounds; ++round)
    {
        for (const auto* binary : { &reference, &hub })
        {
            const auto sample = measure (display, *binary);

            if (! sample)
            {
                std::fprintf (stderr, "%s did not map a window\n", binary->c_str());
                return 1;
            }

            (binary == &hub ? hubMs : refMs).push_back (sample->mapMs);
            (binary == &hub ? hubMb : refMb).push_back (sample->residentMb);
        }
    }

    XCloseDisplay (display);

    const auto hubTime = median (hubMs), refTime = median (refMs);
    const auto hubMemory = median (hubMb), refMemory = median (refMb);

    std::printf ("rounds: %d\n", rounds);
    std::printf ("empty JUCE window: map %.1f ms, resident %.1f MB\n", refTime, refMemory);
    std::printf ("Ombrix Hub:        map %.1f ms, resident %.1f MB\n", hubTime, hubMemory);
    std::printf ("ratio: time %.2fx (goal <= 1.5x), memory %.2fx (goal <= 2x)\n", hubTime / refTime,
                 hubMemory / refMemory);
    return 0;
}
