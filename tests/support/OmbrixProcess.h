#pragma once

#include "support/TestEnvironment.h"

#include <DevService.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace hub::test
{
/** One run of the real `ombrix` binary: what it printed on each stream and how it ended. */
struct OmbrixProcessRun
{
    int exitStatus = -1;
    juce::String errors; ///< standard error: messages and progress
    juce::String output; ///< standard output: what a command answers
};

/** How to run it: the arguments, the environment it gets on top of the test's, what to type, and when to
    press Ctrl-C. */
struct OmbrixInvocation
{
    juce::StringArray arguments;
    std::vector<std::pair<std::string, std::string>> environment;

    /** Asked whenever the binary printed something, with all it printed on standard error so far; the
        first text it returns is typed on standard input (which is closed after it). */
    std::function<std::optional<std::string> (const juce::String& errorsSoFar)> type;

    /** Asked as the run goes on; the first yes sends SIGINT. */
    std::function<bool (const juce::String& errorsSoFar)> interruptWhen;

    int limitMs = 120000; ///< a safety net: the process is killed after this long
};

OmbrixProcessRun runOmbrixProcess (const OmbrixInvocation& invocation);


/** A new user's machine for the command: a home folder of its own (the Downloads folder, the VST3 folder,
    the support folder and the registered uninstallers all live in it) and the local service's address. */
class CommandMachine final
{
public:
    explicit CommandMachine (const devservice::DevService& service);

    juce::File home() const { return root.path(); }
    juce::File supportFolder() const { return home().getChildFile (".config/Ombrix"); }
    juce::File sessionFile() const { return supportFolder().getChildFile ("hub-session.dat"); }
    juce::File downloads() const { return home().getChildFile ("Downloads"); }
    juce::File vst3() const { return home().getChildFile (".vst3"); }

    /** The variables the binary runs with; `apiBase` replaces the service's address when given. */
    std::vector<std::pair<std::string, std::string>> environment (const juce::String& apiBase = {}) const;

    /** Runs `ombrix` with the given words on this machine. */
    OmbrixProcessRun run (const juce::StringArray& arguments) const;

    /** Signs in through `ombrix login`, typing the code the service mailed; the run's result. */
    OmbrixProcessRun login (devservice::DevService& service, const juce::String& email) const;

private:
    TemporaryFolder root;
    juce::String baseUrl;
};
} // namespace hub::test

// Header-only: it names the binary the test program was built beside (HUB_OMBRIX_BINARY).
namespace hub::test
{
namespace detail
{
inline void drain (int fd, std::string& into)
{
    for (char buffer[4096];;)
    {
        const auto got = ::read (fd, buffer, sizeof (buffer));

        if (got <= 0)
            return;

        into.append (buffer, (size_t) got);
    }
}
} // namespace detail

inline OmbrixProcessRun runOmbrixProcess (const OmbrixInvocation& invocation)
{
    int in[2], out[2], err[2];

    if (::pipe2 (in, O_CLOEXEC) != 0 || ::pipe2 (out, O_CLOEXEC) != 0 || ::pipe2 (err, O_CLOEXEC) != 0)
        return {};

    std::vector<std::string> words{HUB_OMBRIX_BINARY};

    for (const auto& a : invocation.arguments)
        words.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& w : words)
        argv.push_back (w.data());

    argv.push_back (nullptr);
    const auto child = ::fork();

    if (child == 0)
    {
        ::dup2 (in[0], STDIN_FILENO);
        ::dup2 (out[1], STDOUT_FILENO);
        ::dup2 (err[1], STDERR_FILENO);

        for (const auto& [name, value] : invocation.environment)
            ::setenv (name.c_str(), value.c_str(), 1);

        ::execv (argv[0], argv.data());
        ::_exit (127);
    }

    ::close (in[0]);
    ::close (out[1]);
    ::close (err[1]);
    ::fcntl (out[0], F_SETFL, O_NONBLOCK);
    ::fcntl (err[0], F_SETFL, O_NONBLOCK);

    std::string outText, errText;
    bool typed = invocation.type == nullptr, interrupted = false, killed = false;
    int status = 0;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) invocation.limitMs;

    if (typed)
        ::close (in[1]);

    for (;;)
    {
        detail::drain (out[0], outText);
        detail::drain (err[0], errText);
        const auto soFar = juce::String::fromUTF8 (errText.data(), (int) errText.size());

        if (! typed)
            if (const auto text = invocation.type (soFar))
            {
                typed = true;
                [[maybe_unused]] const auto wrote = ::write (in[1], text->data(), text->size());
                ::close (in[1]);
            }

        if (! interrupted && invocation.interruptWhen != nullptr && invocation.interruptWhen (soFar))
        {
            interrupted = true;
            ::kill (child, SIGINT);
        }

        if (::waitpid (child, &status, WNOHANG) == child)
            break;

        if (! killed && juce::Time::getMillisecondCounter() > giveUpAt)
        {
            killed = true;
            ::kill (child, SIGKILL);
        }

        juce::Thread::sleep (5);
    }

    if (! typed)
        ::close (in[1]);

    detail::drain (out[0], outText);
    detail::drain (err[0], errText);
    ::close (out[0]);
    ::close (err[0]);

    OmbrixProcessRun run;
    run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    run.output = juce::String::fromUTF8 (outText.data(), (int) outText.size()).trim();
    run.errors = juce::String::fromUTF8 (errText.data(), (int) errText.size()).trim();
    return run;
}

inline CommandMachine::CommandMachine (const devservice::DevService& service)
    : baseUrl (service.baseUrl())
{
}

inline std::vector<std::pair<std::string, std::string>>
CommandMachine::environment (const juce::String& apiBase) const
{
    const auto path = [this] (const char* inside)
    { return home().getChildFile (inside).getFullPathName().toStdString(); };
    return {{"HOME", home().getFullPathName().toStdString()},
            {"XDG_CONFIG_HOME", path (".config")},
            {"XDG_DATA_HOME", path (".local/share")},
            {"XDG_CACHE_HOME", path (".cache")},
            {"API_BASE_URL", (apiBase.isNotEmpty() ? apiBase : baseUrl).toStdString()},
            {"PRODUCTS_MANIFEST_URL", ""},
            {"LANG", "C.UTF-8"}};
}

inline OmbrixProcessRun CommandMachine::run (const juce::StringArray& arguments) const
{
    OmbrixInvocation invocation;
    invocation.arguments = arguments;
    invocation.environment = environment();
    return runOmbrixProcess (invocation);
}

inline OmbrixProcessRun CommandMachine::login (devservice::DevService& service,
                                               const juce::String& email) const
{
    OmbrixInvocation invocation;
    invocation.arguments = {"login", email};
    invocation.environment = environment();
    invocation.type = [&service, email] (const juce::String&) -> std::optional<std::string>
    {
        const auto code = service.lastLoginCode (email);
        return code.isNotEmpty() ? std::optional<std::string> ((code + "\n").toStdString()) : std::nullopt;
    };
    return runOmbrixProcess (invocation);
}
} // namespace hub::test
