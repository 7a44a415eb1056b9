#include "core/CommandLine.h"

namespace hub
{
CommandLogger::CommandLogger (bool show, std::function<void (const juce::String&)> printer)
    : verbose (show)
    , print (std::move (printer))
{
    juce::Logger::setCurrentLogger (this);
}

CommandLogger::~CommandLogger()
{
    juce::Logger::setCurrentLogger (nullptr);
}

void CommandLogger::logMessage (const juce::String& message)
{
    if (verbose && print != nullptr)
        print (message);
}

} // namespace hub
