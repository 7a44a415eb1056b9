#include "platform/Console.h"

#include "core/Utf8Text.h"

#include <csignal>
#include <cstring>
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
    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);
}

bool standardErrorIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

juce::StringArray consoleArguments (int argc, const char* const* argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (textFromUtf8 (argv[i], std::strlen (argv[i])));

    return arguments;
}
} // namespace hub::platform
