#include "platform/Console.h"

#include "core/Utf8Text.h"

#include "platform/windows/WindowsApi.h"

#include <shellapi.h>

#include <atomic>

namespace hub::platform
{
namespace
{
std::atomic<void (*)()> interruptCallback{nullptr};

BOOL WINAPI onConsoleEvent (DWORD event)
{
    switch (event)
    {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            if (auto* callback = interruptCallback.load())
            {
                callback();
                return TRUE;
            }
            return FALSE;

        default:
            return FALSE;
    }
}
} // namespace

// Writes to a closed pipe and past a size limit already fail with an error here instead of ending the
// process, so only the console's control events need routing.
void routeConsoleInterrupts (void (*onInterrupt)())
{
    interruptCallback = onInterrupt;
    ::SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}

bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode (::GetStdHandle (STD_ERROR_HANDLE), &mode) != FALSE;
}

juce::StringArray consoleArguments (int argc, const char* const* argv)
{
    int count = 0;
    auto** words = ::CommandLineToArgvW (::GetCommandLineW(), &count);
    juce::StringArray arguments;

    if (words == nullptr)
    {
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String (argv[i]));

        return arguments;
    }

    for (int i = 1; i < count; ++i)
        arguments.add (juce::String (words[i]));

    ::LocalFree (words);
    return arguments;
}

std::optional<juce::String> readStandardInputLine (const std::function<bool()>& stopRequested)
{
    // A console read returns when Ctrl-C is pressed; a pipe ends at its end. Either way one byte at a time,
    // so nothing past the line is taken from the input.
    const auto input = ::GetStdHandle (STD_INPUT_HANDLE);
    std::string line;

    for (;;)
    {
        if (stopRequested != nullptr && stopRequested())
            return std::nullopt;

        char c = 0;
        DWORD got = 0;

        if (! ::ReadFile (input, &c, 1, &got, nullptr) || got == 0)
        {
            if (stopRequested != nullptr && stopRequested())
                return std::nullopt;

            return line.empty() ? std::nullopt
                                : std::optional<juce::String> (textFromUtf8 (line.data(), line.size()));
        }

        if (c == '\n')
        {
            if (! line.empty() && line.back() == '\r')
                line.pop_back();

            return textFromUtf8 (line.data(), line.size());
        }

        if (line.size() < 4096)
            line.push_back (c);
    }
}

juce::StringArray consoleArguments()
{
    return consoleArguments (0, nullptr);
}
} // namespace hub::platform
