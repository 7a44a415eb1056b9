#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Drops the log lines a benchmark does not want to pay for. */
struct QuietLogger final : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Points the toolkit's log at a logger while it lives, then back at the logger before it.

    Benchmark fixtures live until the process exits and are destroyed in the reverse order of their
    making, so giving back the previous logger always gives back one that still exists. A fixture that set
    its logger and never gave it back left the toolkit writing to a destroyed logger when a later
    fixture's destructor logged. */
class ScopedBenchLogger
{
public:
    explicit ScopedBenchLogger (juce::Logger* logger)
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (logger);
    }

    ~ScopedBenchLogger() { juce::Logger::setCurrentLogger (previous); }

    ScopedBenchLogger (const ScopedBenchLogger&) = delete;
    ScopedBenchLogger& operator= (const ScopedBenchLogger&) = delete;

private:
    juce::Logger* previous;
};
