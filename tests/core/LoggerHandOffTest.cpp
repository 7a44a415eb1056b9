#include "core/LoggerHandOff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
class CountingLogger final : public juce::FileLogger
{
public:
    CountingLogger (const juce::File& file, std::atomic<int>& countToUse)
        : juce::FileLogger (file, {}), count (countToUse)
    {
    }

    void logMessage (const juce::String&) override { ++count; }

private:
    std::atomic<int>& count;
};
} // namespace

// Before the hand-off, a logger replaced and deleted while workers logged was used after its deletion
// (AddressSanitizer reports it as a heap use after free).
TEST (LoggerHandOff, ALoggerTakenAwayWhileWorkersLogIsNeverUsedAfterwards)
{
    auto& handOff = hub::LoggerHandOff::instance();
    juce::Logger::setCurrentLogger (&handOff);

    const juce::TemporaryFile file (".log");
    std::atomic<bool> stop{false};
    std::atomic<int> lines{0};
    std::vector<std::thread> workers;

    for (int i = 0; i < 4; ++i)
        workers.emplace_back (
            [&stop]
            {
                while (! stop)
                    juce::Logger::writeToLog ("[Test] a worker's line");
            });

    for (int round = 0; round < 300; ++round)
    {
        handOff.attach (std::make_unique<CountingLogger> (file.getFile(), lines));
        std::this_thread::yield();
        handOff.detach(); // destroyed here, with the workers still logging
    }

    // Lines pass while a logger is attached, and are dropped while none is.
    handOff.attach (std::make_unique<CountingLogger> (file.getFile(), lines));
    const auto before = lines.load();

    for (int i = 0; i < 200 && lines.load() == before; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_GT (lines.load(), before);
    handOff.detach();

    stop = true;

    for (auto& worker : workers)
        worker.join();

    const auto afterDetach = lines.load();
    juce::Logger::writeToLog ("[Test] nobody attached");
    EXPECT_EQ (lines.load(), afterDetach);
    juce::Logger::setCurrentLogger (nullptr);
}
