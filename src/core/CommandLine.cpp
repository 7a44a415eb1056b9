/*
 * Splits a command's arguments into the command, the rest and a verbose flag, and routes JUCE's
 * global log to a printer while a CommandLogger lives.
 */
#include "core/CommandLine.h"

namespace hub
{
CommandWords CommandWords::of (const juce::StringArray& arguments)
{
    CommandWords words;
    words.command = arguments[0];
    words.rest = arguments;
    words.rest.remove (0);
    // removeString drops every copy, so "-v" anywhere after the command sets verbose and never
    // reaches the handler.
    words.verbose = words.rest.contains ("--verbose") || words.rest.contains ("-v");
    words.rest.removeString ("--verbose");
    words.rest.removeString ("-v");
    return words;
}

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
