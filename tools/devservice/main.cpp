// ombrix-devservice: runs the local stand-in of the maker's web service until interrupted.
//
//   ombrix-devservice [--port N] [--data DIR] [--large-file] [--no-consent]
//
// Prints its base address once it listens, then every login code it "mails". Tests and scripts steer it
// through the loopback control endpoint under /control/.
#include "DevService.h"

#include <csignal>
#include <iostream>
#include <mutex>

namespace
{
std::atomic<bool> interrupted{false};

void onSignal (int)
{
    interrupted = true;
}

int usage()
{
    std::cerr << "usage: ombrix-devservice [--port N] [--data DIR] [--large-file] [--no-consent]\n";
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    devservice::DevService::Options options;
    options.port = 8477;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (arg == "--port" && hasValue)
            options.port = juce::String (argv[++i]).getIntValue();
        else if (arg == "--data" && hasValue)
            options.dataFolder =
                juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[++i]));
        else if (arg == "--large-file")
            options.generateLargeFile = true;
        else if (arg == "--no-consent")
            options.consentEnforced = false;
        else
            return usage();
    }

    if (options.port < 0 || options.port > 65535)
        return usage();

    static std::mutex printLock;
    options.onLoginCodeMailed = [] (const juce::String& email, const juce::String& code)
    {
        std::lock_guard<std::mutex> guard (printLock);
        std::cout << "login code for " << email << ": " << code << std::endl;
    };

    devservice::DevService service (options);
    service.enableControlEndpoint (true);

    std::cout << "ombrix-devservice: preparing data in " << service.dataFolder().getFullPathName()
              << std::endl;

    if (! service.start())
    {
        std::cerr << "ombrix-devservice: could not start on 127.0.0.1:" << options.port << std::endl;
        return 1;
    }

    {
        std::lock_guard<std::mutex> guard (printLock);
        std::cout << "ombrix-devservice listening at " << service.baseUrl() << std::endl;
    }

    std::signal (SIGINT, onSignal);
    std::signal (SIGTERM, onSignal);

    while (! interrupted)
        juce::Thread::sleep (100);

    service.stop();
    std::cout << "ombrix-devservice stopped" << std::endl;
    return 0;
}
