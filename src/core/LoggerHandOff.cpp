#include "core/LoggerHandOff.h"

namespace hub
{
LoggerHandOff& LoggerHandOff::instance()
{
    // Deliberately never destroyed: a detached worker may log during static destruction.
    static auto* const handOff = []
    {
        auto* created = new LoggerHandOff();
        juce::Logger::setCurrentLogger (created);
        return created;
    }();
    return *handOff;
}

std::unique_ptr<juce::FileLogger> LoggerHandOff::attach (std::unique_ptr<juce::FileLogger> newTarget)
{
    const std::lock_guard<std::mutex> guard (lock);
    std::swap (target, newTarget);
    return newTarget;
}

std::unique_ptr<juce::FileLogger> LoggerHandOff::detach()
{
    return attach (nullptr);
}

void LoggerHandOff::logMessage (const juce::String& message)
{
    // The file logger opens, appends and closes per line under its own lock anyway; this lock adds only
    // the guarantee that the target outlives the call.
    const std::lock_guard<std::mutex> guard (lock);

    if (target != nullptr)
        target->logMessage (message);
}
} // namespace hub
