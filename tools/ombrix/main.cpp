// ombrix: the hub's downloads from the command line (see the README).
#include "core/Utf8Text.h"
#include "downloads/FetchCommand.h"
#include "samples/ZipCommands.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> interrupted{false};

void onInterrupt (int)
{
    interrupted = true;
}
} // namespace

int main (int argc, char** argv)
{
    // Ctrl-C stops the download cleanly, keeping the partial file for the next run. A file-size limit
    // shows as a failed write instead of killing the process.
    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);
    std::signal (SIGXFSZ, SIG_IGN);
    std::signal (SIGPIPE, SIG_IGN);

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (hub::textFromUtf8 (argv[i], std::strlen (argv[i])));

    if (arguments[0] == "zip")
    {
        arguments.remove (0);
        return hub::samples::runZipCommand (arguments, std::cout, std::cerr);
    }

    hub::FetchOutput output;
    output.terminal = isatty (STDERR_FILENO) == 1;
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
