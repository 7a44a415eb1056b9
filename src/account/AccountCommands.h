#pragma once

#include "account/SessionStore.h"
#include "core/CommandLine.h"

#include <functional>

namespace hub
{
/** The account commands of `ombrix`: login, logout and whoami, on the hub's own session store, so that a
    sign-in on the command line is the hub's sign-in and the other way round. */

/** Runs "login EMAIL", "logout" or "whoami" (arguments without the program name) and returns the exit
    status. login asks the service to mail a code, reads it with output.readLine and stores the session;
    `stopRequested` is polled while it waits. Blocks the calling thread. */
int runAccountCommand (const juce::StringArray& arguments, const CommandOutput& output,
                       const std::function<bool()>& stopRequested,
                       const juce::File& sessionFile = HubConfig::sessionFile());

/** True for the words runAccountCommand answers. */
bool isAccountCommand (const juce::String& word);

/** The stored session a product command works with; prints why there is none (exit status
    signInNeeded) when it is not usable. */
std::optional<StoredSession> sessionForCommand (const CommandOutput& output,
                                                const juce::File& sessionFile = HubConfig::sessionFile());

/** What a product command does when the service refused its session: the hub's rule, the stored session
    ends and the person signs in again. Prints the sentence the hub shows. */
void endRefusedSession (const CommandOutput& output,
                        const juce::File& sessionFile = HubConfig::sessionFile());
} // namespace hub
