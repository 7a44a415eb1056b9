/*
 * Connects the program to its console: interrupt and termination signals go to one stored
 * callback, standard input is read one line at a time by polling, and command-line arguments
 * become JUCE strings. The line reader checks its stop predicate about every 100 ms, so a flag set
 * from the signal callback ends a pending read.
 */
#include "platform/Console.h"

#include "core/Utf8Text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace hub::platform
{
namespace
{
void (*interruptCallback)() = nullptr;

void onSignal (int)
{
    if (interruptCallback != nullptr)
        interruptCallback();
}
} // namespace

void routeConsoleInterrupts (void (*onInterrupt)())
{
    interruptCallback = onInterrupt;
    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);
    // Ignored so that writing past a file size limit or into a closed pipe fails with an error
    // code instead of ending the process.
    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);
}

bool standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

std::optional<juce::String> readStandardInputLine (const std::function<bool()>& stopRequested)
{
    // Polled in short waits rather than one blocking read, so that Ctrl-C (which only sets a flag) ends
    // the wait.
    std::string line;

    for (;;)
    {
        if (stopRequested != nullptr && stopRequested())
            return std::nullopt;

        pollfd input{STDIN_FILENO, POLLIN, 0};
        const auto ready = ::poll (&input, 1, 100);

        if (ready < 0 && errno != EINTR)
            return std::nullopt;

        if (ready <= 0)
            continue;

        char c = 0;
        const auto got = ::read (STDIN_FILENO, &c, 1);

        if (got < 0 && errno == EINTR)
            continue;

        // End of input or a read error: collected bytes without a final newline still come back as
        // a line.
        if (got <= 0)
            return line.empty() ? std::nullopt
                                : std::optional<juce::String> (textFromUtf8 (line.data(), line.size()));

        if (c == '\n')
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            return textFromUtf8 (line.data(), line.size());
        }

        // Bytes past 4096 are dropped but reading goes on to the newline, so an overlong line
        // cannot grow memory.
        if (line.size() < 4096)
            line.push_back (c);
    }
}

juce::StringArray consoleArguments (int argc, const char* const* argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (textFromUtf8 (argv[i], std::strlen (argv[i])));

    return arguments;
}
} // namespace hub::platform
