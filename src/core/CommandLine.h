#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

// What every command of the `ombrix` program shares: its exit statuses, where it writes, and where the
// hub's log lines go while it runs.
namespace hub
{
/** Exit statuses of `ombrix`, each a distinct outcome a script can act on. */
namespace ombrixExit
{
constexpr int ok = 0;
constexpr int failed = 1;        ///< a local failure: the file could not be written or put in place
constexpr int usage = 2;         ///< bad arguments
constexpr int unreachable = 3;   ///< no answer from the server
constexpr int mismatch = 4;      ///< the file does not match --sha256 or --size, or is larger than allowed
constexpr int refused = 5;       ///< the server answered with an error status
constexpr int interrupted = 6;   ///< the connection broke; running the command again resumes
constexpr int signInNeeded = 7;  ///< no stored session, or the service refused it: run `ombrix login`
constexpr int signInRefused = 8; ///< the service refused the login code (wrong, expired or locked)
constexpr int noInstaller = 9;   ///< the product has no installer for this system
constexpr int notOwned = 10;     ///< the account may not download the product
constexpr int notSeen = 11;      ///< the installer or uninstaller ran, but the product did not change on disk
constexpr int stopped = 130;     ///< stopped by the user (Ctrl-C); running the command again resumes
} // namespace ombrixExit

/** Where `ombrix` writes: printed lines, and the progress line a terminal shows in place. */
struct CommandOutput
{
    std::function<void (const juce::String& line)> print;    ///< a finished line (errors, results)
    std::function<void (const juce::String& line)> progress; ///< the current progress line
    std::function<void (const juce::String& line)> result;   ///< what a command answers (standard output)
    bool terminal = false;                                   ///< progress is redrawn in place

    /** The next line typed (or piped) on standard input, without its line end; nothing at the end of the
        input or once the command is stopped. */
    std::function<std::optional<juce::String>()> readLine;
};

/** A command's words split for its handler: the command, the words after it, and whether the log was asked
    for ("--verbose" or "-v", anywhere after the command, taken out of the rest). */
struct CommandWords
{
    juce::String command;
    juce::StringArray rest;
    bool verbose = false;

    static CommandWords of (const juce::StringArray& arguments);
};

/** Sends the hub's log lines to output.print while it lives when verbose, else nowhere. */
class CommandLogger final : public juce::Logger
{
public:
    CommandLogger (bool verbose, std::function<void (const juce::String&)> print);
    ~CommandLogger() override;
    void logMessage (const juce::String& message) override;

private:
    bool verbose;
    std::function<void (const juce::String&)> print;
};
} // namespace hub
