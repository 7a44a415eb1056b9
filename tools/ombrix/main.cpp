// ombrix: the hub's downloads and account from the command line (see the README).
#include "account/AccountCommands.h"
#include "catalog/ProductCommands.h"
#include "downloads/FetchCommand.h"
#include "platform/Console.h"
#include "platform/PluginFolders.h"
#include "samples/ZipCommands.h"

#include <atomic>
#include <iostream>

namespace
{
// Set by the console interrupt callback and polled through stopRequested; being atomic lets both
// sides share it without a lock.
std::atomic<bool> interrupted{false};

void onInterrupt()
{
    interrupted = true;
}

bool stopRequested()
{
    return interrupted.load();
}
} // namespace

int main (int argc, char** argv)
{
    // Ctrl-C stops the download cleanly, keeping the partial file for the next run. A file-size limit
    // shows as a failed write instead of killing the process.
    hub::platform::routeConsoleInterrupts (onInterrupt);

    auto arguments = hub::platform::consoleArguments (argc, argv);

    // Zip commands skip the output setup and write to the plain streams; the command word is
    // removed first so runZipCommand sees only its own arguments.
    if (arguments[0] == "zip")
    {
        arguments.remove (0);
        return hub::samples::runZipCommand (arguments, std::cout, std::cerr);
    }

    hub::CommandOutput output;
    output.terminal = hub::platform::standardErrorIsTerminal();
    // Length of the progress line now on screen, or 0 when none is showing.
    size_t shownWidth = 0;

    output.print = [&shownWidth, &output] (const juce::String& line)
    {
        // On a terminal, a pending progress line is blanked with spaces so the message starts at
        // column 0.
        if (output.terminal && shownWidth > 0)
        {
            std::cerr << '\r' << std::string (shownWidth, ' ') << '\r';
            shownWidth = 0;
        }

        std::cerr << line << std::endl;
    };

    output.progress = [&shownWidth] (const juce::String& line)
    {
        const auto text = line.toStdString();
        std::cerr << '\r' << text;

        // When the new line is shorter, the leftover characters are overwritten with spaces. For
        // example, "50% 10MB" followed by "done" writes "done", four spaces, a carriage return,
        // then "done" again.
        if (text.size() < shownWidth)
            std::cerr << std::string (shownWidth - text.size(), ' ') << '\r' << text;

        std::cerr << std::flush;
        shownWidth = text.size();
    };

    // Results go to stdout while messages and progress go to stderr, so piped output holds only
    // results.
    output.result = [] (const juce::String& line) { std::cout << line << std::endl; };
    output.readLine = [] { return hub::platform::readStandardInputLine (stopRequested); };

    if (hub::isAccountCommand (arguments[0]))
        return hub::runAccountCommand (arguments, output, stopRequested);

    if (hub::isProductCommand (arguments[0]))
    {
        const auto session = hub::sessionForCommand (output);

        // Product commands need a stored session; without one the process exits with signInNeeded
        // before any command runs.
        if (! session.has_value())
            return hub::ombrixExit::signInNeeded;

        hub::ProductCommandContext context;
        context.email = session->email;
        context.token = session->token;
        context.output = output;
        context.stopRequested = stopRequested;
        context.onSessionRefused = [&output] { hub::endRefusedSession (output); };
        context.vst3Folders = hub::platform::vst3Folders();
        return hub::runProductCommand (arguments, context);
    }

    // Any command that is neither an account nor a product command falls through to runOmbrix.
    return hub::runOmbrix (arguments, output, stopRequested);
}
