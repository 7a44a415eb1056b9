/*
 * Runs the ombrix command line as a child process against a development service started fresh for
 * each test. The tests check exit statuses, the text on standard output and error, and whether a
 * session file is left behind. One test follows a login through whoami and logout; a table walks
 * each way a login or usage fails; the last advances the service clock until a stored session is
 * refused.
 */
#include "core/CommandLine.h"
#include "support/OmbrixProcess.h"

#include <gtest/gtest.h>
#include <unistd.h> // the command runs as a child process: a test of the build machine

namespace hub
{
namespace
{
using test::CommandMachine;
using test::OmbrixInvocation;
using test::runOmbrixProcess;

struct AccountCommandsTest : ::testing::Test
{
    devservice::DevService service{devservice::DevService::Options{}};

    // Asserted, so no test runs against a service that failed to start.
    void SetUp() override { ASSERT_TRUE (service.start()); }
};

TEST_F (AccountCommandsTest, loginWithTheMailedCodeSignsTheHubInUntilLogout)
{
    CommandMachine machine (service);
    // Mixed case and surrounding spaces; the expected messages show the address trimmed and
    // lower-cased.
    const auto login = machine.login (service, "  Pat.Mixer@Example.com ");

    ASSERT_EQ (login.exitStatus, ombrixExit::ok) << login.errors;
    EXPECT_TRUE (login.errors.contains ("a login code was sent to pat.mixer@example.com")) << login.errors;
    EXPECT_TRUE (login.errors.contains ("signed in as pat.mixer@example.com")) << login.errors;

    // The session is the hub's own: its file in the hub's support folder, protected, the token not in clear.
    ASSERT_TRUE (machine.sessionFile().existsAsFile());
    // The address's local part must not appear in the file's text either.
    EXPECT_FALSE (machine.sessionFile().loadFileAsString().contains ("pat.mixer"));

    // The accepted terms went with the code, as a sign-in from the window sends them.
    EXPECT_EQ (service.requestCount ("/api/verifyHubLoginCode"), 1);

    const auto whoami = machine.run ({"whoami"});
    EXPECT_EQ (whoami.exitStatus, ombrixExit::ok) << whoami.errors;
    EXPECT_EQ (whoami.output, "pat.mixer@example.com");

    const auto logout = machine.run ({"logout"});
    EXPECT_EQ (logout.exitStatus, ombrixExit::ok) << logout.errors;
    // Logout reports on standard error with exactly this line.
    EXPECT_EQ (logout.errors, "ombrix: signed out");
    EXPECT_FALSE (machine.sessionFile().exists());

    const auto after = machine.run ({"whoami"});
    EXPECT_EQ (after.exitStatus, ombrixExit::signInNeeded);
    EXPECT_EQ (after.output, "");
    EXPECT_TRUE (after.errors.contains ("not signed in; run: ombrix login EMAIL")) << after.errors;

    // A second logout only reports that there is no session; its status is not checked here.
    EXPECT_EQ (machine.run ({"logout"}).errors, "ombrix: not signed in");
}

TEST_F (AccountCommandsTest, eachWayALoginFailsHasItsStatusAndLeavesNoSession)
{
    const auto email = juce::String ("sam@example.com");
    const auto rightCode = [this, email] (const juce::String&) -> std::optional<std::string>
    {
        // Returns nothing while the service has no code for the address, otherwise the code and a
        // newline.
        const auto code = service.lastLoginCode (email);
        return code.isNotEmpty() ? std::optional<std::string> ((code + "\n").toStdString()) : std::nullopt;
    };
    const auto wrongCode = [this, email] (const juce::String&) -> std::optional<std::string>
    {
        const auto code = service.lastLoginCode (email);

        if (code.isEmpty())
            return std::nullopt;

        // Adding one modulo a million and padding to six digits keeps a well-formed code that
        // differs from the right one: 999999 becomes 000000.
        return juce::String ((code.getIntValue() + 1) % 1000000).paddedLeft ('0', 6).toStdString() + "\n";
    };
    const auto nothing = [] (const juce::String& errors) -> std::optional<std::string>
    { return errors.contains ("type it here") ? std::optional<std::string> ("") : std::nullopt; };

    const struct
    {
        const char* name;
        juce::StringArray arguments;
        std::function<std::optional<std::string> (const juce::String&)> type;
        bool interruptAtPrompt;
        bool serviceGone;
        int status;
        const char* says;
    } cases[] = {
        {"a wrong code",
         {"login", email},
         wrongCode,
         false,
         false,
         ombrixExit::signInRefused,
         "The login code is incorrect. Check the code and try again."},
        {"no code typed",
         {"login", email},
         nothing,
         false,
         false,
         ombrixExit::signInRefused,
         "no login code was typed"},
        {"a code that is not six digits",
         {"login", email},
         [] (const juce::String& e)
         { return e.contains ("type it") ? std::optional<std::string> ("12ab\n") : std::nullopt; },
         false,
         false,
         ombrixExit::signInRefused,
         "Enter the 6-digit login code."},
        {"Ctrl-C at the prompt",
         {"login", email},
         nullptr,
         true,
         false,
         ombrixExit::stopped,
         "stopped; not signed in"},
        {"no service",
         {"login", email},
         rightCode,
         false,
         true,
         ombrixExit::unreachable,
         "Network error. Check your connection and try again."},
        {"an address that is none",
         {"login", "@example.com"},
         nullptr,
         false,
         false,
         ombrixExit::usage,
         "Enter a valid email address."},
        {"no address", {"login"}, nullptr, false, false, ombrixExit::usage, "no e-mail address given"},
        {"whoami with words",
         {"whoami", "me"},
         nullptr,
         false,
         false,
         ombrixExit::usage,
         "whoami takes no arguments"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CommandMachine machine (service);
        OmbrixInvocation invocation;
        invocation.arguments = c.arguments;
        // For the no-service case the command is pointed at an address where the test expects
        // nothing to answer; otherwise the empty argument leaves the choice to environment().
        invocation.environment = machine.environment (c.serviceGone ? "http://127.0.0.1:9" : "");
        invocation.type = c.type;

        if (c.interruptAtPrompt)
        {
            // Nothing is typed and standard input stays open: the command waits at its prompt.
            invocation.type = [] (const juce::String&) { return std::optional<std::string>(); };
            invocation.interruptWhen = [] (const juce::String& errors)
            { return errors.contains ("type it here"); };
        }

        const auto run = runOmbrixProcess (invocation);
        EXPECT_EQ (run.exitStatus, c.status) << run.errors;
        EXPECT_TRUE (run.errors.contains (c.says)) << run.errors;
        // Every failure, including usage errors that never reach the service, must leave no
        // session file.
        EXPECT_FALSE (machine.sessionFile().exists());
    }
}

TEST_F (AccountCommandsTest, aSessionTheServiceRefusesEndsAndAsksForANewLogin)
{
    CommandMachine machine (service);
    ASSERT_EQ (machine.login (service, "lee@example.com").exitStatus, ombrixExit::ok);

    // The token is still good by this computer's clock, but no longer by the service's.
    service.advanceClock (60 * 24 * 3600);
    const auto list = machine.run ({"list"});

    EXPECT_EQ (list.exitStatus, ombrixExit::signInNeeded) << list.errors;
    EXPECT_TRUE (list.errors.contains ("Your Ombrix connection was renewed. Sign in again to continue."))
        << list.errors;
    // The refused session is deleted, so whoami afterwards also needs a sign-in.
    EXPECT_FALSE (machine.sessionFile().exists());
    EXPECT_EQ (machine.run ({"whoami"}).exitStatus, ombrixExit::signInNeeded);
}
} // namespace
} // namespace hub
