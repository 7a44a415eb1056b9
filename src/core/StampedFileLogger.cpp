#include "core/StampedFileLogger.h"

#include "core/LogRedaction.h"
#include "platform/DurableFile.h"
#include "platform/SystemInfo.h"

namespace
{
// The log holds addresses, e-mail initials and service answers: it is the user's alone. The file is made
// 0600 before the first byte is written, and again after the start-up trim, which replaces the file.
const juce::File& privateLogFile (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    hub::platform::restrictFileToOwner (file);
    return file;
}
} // namespace

StampedFileLogger::StampedFileLogger (const juce::File& file)
    : juce::FileLogger (privateLogFile (file), welcomeMessage, maxInitialFileSize)
{
    hub::platform::restrictFileToOwner (file);
}

void StampedFileLogger::logMessage (const juce::String& message)
{
    // One event, one line: text from outside cannot start a line of its own.
    juce::FileLogger::logMessage (stampLine (hub::withControlCharactersEscaped (message),
                                             juce::Time::currentTimeMillis(), processStartMillis()));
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
