/*
 * Carries out the account commands on the hub's session store. runAccountCommand splits off the
 * command word, hands login to the interactive flow, and handles logout and whoami itself. login
 * checks its single address argument, prints the terms notice, asks the service to mail a code,
 * reads the code through output.readLine, verifies it and stores the session. Each failing step
 * prints one line and returns its own exit status. sessionForCommand and endRefusedSession give
 * product commands the same test for a usable session and the same way to end one the service
 * refused.
 */
#include "account/AccountCommands.h"

#include "account/EmailSignIn.h"
#include "account/LegalVersions.h"

namespace hub
{
namespace
{
const char* const loginUsage = "usage: ombrix login EMAIL";

/** The exit status of a failed sign-in step: no answer is a connection problem, anything else a refusal. */
int statusOf (const AuthOutcome& outcome)
{
    // Only an exact match with the network-error text counts as unreachable; any other message, an
    // empty one included, is a refusal.
    return outcome.message == SignInText::networkError ? ombrixExit::unreachable : ombrixExit::signInRefused;
}

int login (const juce::StringArray& arguments, const CommandOutput& output,
           const std::function<bool()>& stopRequested, const juce::File& sessionFile)
{
    juce::String email;

    // Words are checked in order, so an option anywhere after the first address is still reported
    // as an unknown option, for example "a@b -x", before a second address would be.
    for (const auto& word : arguments)
    {
        if (word.startsWithChar ('-'))
        {
            output.print ("ombrix: unknown option " + word + "; " + loginUsage);
            return ombrixExit::usage;
        }

        if (email.isNotEmpty())
        {
            output.print ("ombrix: more than one e-mail address given; " + juce::String (loginUsage));
            return ombrixExit::usage;
        }

        email = word.trim();
    }

    if (email.isEmpty())
    {
        output.print (juce::String ("ombrix: no e-mail address given; ") + loginUsage);
        return ombrixExit::usage;
    }

    if (! isValidEmail (email))
    {
        output.print (juce::String ("ombrix: ") + SignInText::invalidEmail);
        return ombrixExit::usage;
    }

    // As on the sign-in screen, asking for a code is accepting the current terms: the person is told so
    // before anything is sent.
    const auto legal = fetchLegalVersions();
    output.print ("ombrix: signing in accepts the Ombrix terms (" + legal.termsUrl +
                  ") and privacy policy (" + legal.privacyUrl + ")");

    const auto sent = sendLoginCode (email);

    if (! sent.ok)
    {
        output.print ("ombrix: " + sent.message);
        return statusOf (sent);
    }

    output.print ("ombrix: a login code was sent to " + sent.email.toLowerCase() +
                  "; type it here and press Enter");
    // A missing readLine counts as nothing typed. The stop check comes next, so a stop during the
    // read reports stopped rather than a refused sign-in.
    const auto typed = output.readLine != nullptr ? output.readLine() : std::nullopt;

    if (stopRequested != nullptr && stopRequested())
    {
        output.print ("ombrix: stopped; not signed in");
        return ombrixExit::stopped;
    }

    if (! typed.has_value())
    {
        output.print ("ombrix: no login code was typed; not signed in");
        return ombrixExit::signInRefused;
    }

    // When the legal versions could not be fetched, an empty stamp is sent instead of the invalid
    // one.
    const auto stamp = legal.valid ? legal.stamp : juce::String();
    const auto verified = verifyLoginCode (sent.email, *typed, applicationVersion(), true, stamp, false);

    if (! verified.ok)
    {
        output.print ("ombrix: " + verified.message);
        return statusOf (verified);
    }

    // The code was accepted by this point, so a store that fails is reported as a failure, not a
    // refusal.
    if (! completeSignIn (verified.email, verified.token, sessionFile))
    {
        output.print ("ombrix: signed in, but the session could not be stored in " +
                      sessionFile.getFullPathName());
        return ombrixExit::failed;
    }

    output.print ("ombrix: signed in as " + verified.email.trim().toLowerCase());
    return ombrixExit::ok;
}
} // namespace

bool isAccountCommand (const juce::String& word)
{
    return word == "login" || word == "logout" || word == "whoami";
}

int runAccountCommand (const juce::StringArray& arguments, const CommandOutput& output,
                       const std::function<bool()>& stopRequested, const juce::File& sessionFile)
{
    auto [command, rest, verbose] = CommandWords::of (arguments);
    CommandLogger logger (verbose, output.print);

    if (command == "login")
        return login (rest, output, stopRequested, sessionFile);

    // Only login takes words after the command; logout and everything below reject any.
    if (! rest.isEmpty())
    {
        output.print ("ombrix: " + command + " takes no arguments");
        return ombrixExit::usage;
    }

    if (command == "logout")
    {
        // Read before removal so the message can tell signing out from having had no session. A
        // successful removal with no file still exits ok.
        const auto hadSession = sessionFile.existsAsFile();

        if (! signOutSession (sessionFile))
        {
            output.print ("ombrix: the session in " + sessionFile.getFullPathName() +
                          " could not be removed");
            return ombrixExit::failed;
        }

        output.print (hadSession ? "ombrix: signed out" : "ombrix: not signed in");
        return ombrixExit::ok;
    }

    // Any command word other than login and logout reaches this point and prints the stored e-mail
    // as its result.
    const auto session = sessionForCommand (output, sessionFile);

    if (! session.has_value())
        return ombrixExit::signInNeeded;

    output.result (session->email);
    return ombrixExit::ok;
}

std::optional<StoredSession> sessionForCommand (const CommandOutput& output, const juce::File& sessionFile)
{
    auto session = loadSession (sessionFile);

    // A session that loads but is not usable at the current time is treated the same as none.
    if (! session.isUsable (unixNowSeconds()))
    {
        output.print ("ombrix: not signed in; run: ombrix login EMAIL");
        return std::nullopt;
    }

    return session;
}

void endRefusedSession (const CommandOutput& output, const juce::File& sessionFile)
{
    // The removal's result is not checked; the sentence is printed either way.
    signOutSession (sessionFile);
    output.print (juce::String ("ombrix: ") + sessionRenewedMessage + " Run: ombrix login EMAIL");
}
} // namespace hub
