#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#include <sys/types.h>

namespace hub::test
{
/** A program the GUI tests start without a shell, known by its process id (which juce::ChildProcess does
    not tell), so that its windows can be told apart from those of another program on the same display. */
class HubProcess final
{
public:
    HubProcess() = default;
    ~HubProcess();

    /** Starts the program with its arguments in the test's current environment, with HUB_INTRO=off added
        when the environment does not set HUB_INTRO. */
    bool start (const juce::StringArray& arguments);

    pid_t pid() const { return processId; }

    bool isRunning();

    /** Waits for the program to end; its exit code, or nothing when it is still running at the timeout or
        ended through a signal. */
    std::optional<int> waitForExit (int timeoutMs);

    /** Ends the program at once (SIGKILL) and reaps it. */
    void kill();

private:
    bool reap (bool block);

    pid_t processId = -1;
    std::optional<int> exitStatus;

    JUCE_DECLARE_NON_COPYABLE (HubProcess)
};
} // namespace hub::test
