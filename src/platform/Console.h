#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace hub::platform
{
/** Has onInterrupt called when the user presses Ctrl-C (or the console or session asks the program to
    end), so a command-line tool can stop cleanly and keep its partial file. The call comes from a signal
    handler or a thread of the system's, so onInterrupt may only set an atomic flag. Also keeps a write to
    a closed pipe or past a file-size limit from ending the process: it shows as a failed write instead. */
void routeConsoleInterrupts (void (*onInterrupt)());

/** True when standard error is a terminal, where progress is redrawn in place on one line. */
bool standardErrorIsTerminal();

/** Reads one line from standard input (without its line end), giving up when stopRequested says yes;
    nothing at the end of the input, on an error or once stopped. Blocks the calling thread. */
std::optional<juce::String> readStandardInputLine (const std::function<bool()>& stopRequested);

/** The program's arguments after its own name, as the user typed them (on Windows read from the wide
    command line, so names outside the local code page survive). */
juce::StringArray consoleArguments (int argc, const char* const* argv);

/** The same for a program whose entry point is handed no arguments (a Windows GUI program starts in
    WinMain); only the Windows build has it. */
juce::StringArray consoleArguments();
} // namespace hub::platform
