#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>

namespace hub
{
/** The logger JUCE calls for the whole life of the process, forwarding each line to the file logger attached to
    it (the hub's file log).

    juce::Logger::writeToLog reads the current logger without a lock, so replacing and deleting a logger
    while a worker thread logs is a use after free. This stand-in is installed once and never destroyed;
    the real logger behind it is swapped under a lock, and detach() returns only when no line is being
    written through it, so the caller may then destroy it. Lines logged while nothing is attached are
    dropped. Any thread.
*/
class LoggerHandOff final : public juce::Logger
{
public:
    /** The one hand-off, installed as JUCE's current logger on first use. */
    static LoggerHandOff& instance();

    /** Makes `target` receive every line from now on; the previous target is returned. */
    std::unique_ptr<juce::FileLogger> attach (std::unique_ptr<juce::FileLogger> target);

    /** Stops forwarding and returns the target once no thread is writing to it. */
    std::unique_ptr<juce::FileLogger> detach();

    void logMessage (const juce::String& message) override;

private:
    LoggerHandOff() = default;

    std::mutex lock;
    std::unique_ptr<juce::FileLogger> target;
};
} // namespace hub
