#include "core/StampedFileLogger.h"

#include "platform/SystemInfo.h"

StampedFileLogger::StampedFileLogger (const juce::File& file)
    : juce::FileLogger (file, welcomeMessage, maxInitialFileSize)
{
}

void StampedFileLogger::logMessage (const juce::String& message)
{
    juce::FileLogger::logMessage (stampLine (message, juce::Time::currentTimeMillis(), processStartMillis()));
}

juce::String StampedFileLogger::stampLine (const juce::String& message, juce::int64 nowMillis,
                                           juce::int64 startMillis)
{
    return "[+" + juce::String (nowMillis - startMillis) + "ms] " + message;
}

juce::int64 StampedFileLogger::processStartMillis()
{
    // Stamps count from the creation of the process, not of the logger, so start-up cost shows in the log.
    static const juce::int64 start =
        hub::platform::processCreationTimeMillis().value_or (juce::Time::currentTimeMillis());
    return start;
}
