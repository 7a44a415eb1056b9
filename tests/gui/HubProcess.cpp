/*
 * Starts a program with posix_spawn and follows it by process id until it ends. start builds the
 * argument and environment arrays from the test's own environ; reap collects the end through
 * waitpid once and then sets processId to -1, so every later reap returns true at once. isRunning,
 * waitForExit and kill all learn about the end through reap, and the destructor calls kill for a
 * program not yet reaped.
 */
#include "HubProcess.h"

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace hub::test
{
HubProcess::~HubProcess()
{
    kill();
}

bool HubProcess::start (const juce::StringArray& arguments)
{
    // argv points into these strings, so storage must stay alive until posix_spawn returns.
    std::vector<std::string> storage;
    for (const auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    // The launch intro covers the window for four seconds and takes the first click as a skip; tests that
    // look at the intro set HUB_INTRO themselves, every other test starts without it.
    std::vector<char*> environment;
    bool introSet = false;

    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        environment.push_back (*entry);
        introSet = introSet || std::strncmp (*entry, "HUB_INTRO=", 10) == 0;
    }

    // environment holds a pointer into introOff, which must outlive the spawn.
    std::string introOff = "HUB_INTRO=off";

    if (! introSet)
        environment.push_back (introOff.data());

    environment.push_back (nullptr);

    exitStatus.reset();
    // posix_spawn does not search PATH, so the first argument must be a path to the binary;
    // exitStatus is cleared so an earlier run's code is never returned.
    return posix_spawn (&processId, argv[0], nullptr, nullptr, argv.data(), environment.data()) == 0;
}

bool HubProcess::reap (bool block)
{
    if (processId <= 0)
        return true;

    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs, which makes reap return false and
    // isRunning true.
    const auto result = waitpid (processId, &status, block ? 0 : WNOHANG);

    if (result != processId)
        return false;

    // A program ended by a signal leaves exitStatus empty, so waitForExit gives nothing for it.
    if (WIFEXITED (status))
        exitStatus = WEXITSTATUS (status);

    processId = -1;
    return true;
}

bool HubProcess::isRunning()
{
    return ! reap (false);
}

std::optional<int> HubProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isRunning())
    {
        // The deadline is checked only after isRunning, so a program that ends right at the
        // deadline still yields its code.
        if (juce::Time::getMillisecondCounter() > deadline)
            return std::nullopt;

        juce::Thread::sleep (20);
    }

    return exitStatus;
}

void HubProcess::kill()
{
    if (processId > 0)
    {
        ::kill (processId, SIGKILL);
        // A blocking reap after SIGKILL collects the child so it does not stay a zombie.
        reap (true);
    }
}
} // namespace hub::test
