// ombrix: the hub's downloads from the command line (see the README).
#include "downloads/FetchCommand.h"
#include "platform/Console.h"
#include "samples/ZipCommands.h"

#include <atomic>
#include <iostream>

namespace
{
std::atomic<bool> interrupted{false};

void onInterrupt()
{
    interrupted = true;
}
} // namespace

int main (int argc, char** argv)
{
    // Ctrl-C stops the download cleanly, keeping the partial file for the next run. A file-size limit
    // shows as a failed write instead of killing the process.
    hub::platform::routeConsoleInterrupts (onInterrupt);

    auto arguments = hub::platform::consoleArguments (argc, argv);

    if (arguments[0] == "zip")
    {
        arguments.remove (0);
        return hub::samples::runZipCommand (arguments, std::cout, std::cerr);
    }

    hub::FetchOutput output;
    output.terminal = hub::platform::standardErrorIsTerminal();
    size_t shownWidth = 0;

    output.print = [&shownWidth, &output] (const juce::String& line)
    {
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

        if (text.size() < shownWidth)
            std::cerr << std::string (shownWidth - text.size(), ' ') << '\r' << text;

        std::cerr << std::flush;
        shownWidth = text.size();
    };

    return hub::runOmbrix (arguments, output, [] { return interrupted.load(); });
}
