/*
 * Tests how the Windows launcher builds command lines and what it will start or refuse.
 * joinWindowsArguments and quoteWindowsArgument are checked by splitting their output again with
 * CommandLineToArgvW, which must give back the original list. A real start copies an echo helper,
 * built with the tests, into a folder whose names contain spaces and shell characters. The helper
 * is run through startUninstaller, and the lines it writes are compared with what was sent. The
 * last test lists paths and addresses that each launch method must refuse.
 */
#include "platform/windows/WindowsDesktopLauncher.h"
#include "platform/windows/WindowsArguments.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "platform/windows/WindowsApi.h"

#include <shellapi.h>

using namespace hub::platform;

namespace
{
/** The arguments CommandLineToArgvW reads back from a command line made of a program name and the
    joined arguments. */
juce::StringArray readBack (const juce::String& parameters)
{
    // A program name is put first because CommandLineToArgvW reads the first word by different
    // rules; the loop below skips it by starting at index 1.
    const auto commandLine = "program.exe " + parameters;
    int count = 0;
    auto** words = ::CommandLineToArgvW (commandLine.toWideCharPointer(), &count);
    juce::StringArray arguments;

    for (int i = 1; i < count; ++i)
        arguments.add (juce::String (words[i]));

    ::LocalFree (words);
    return arguments;
}

/** The small program built with the tests that writes down the arguments it received. */
juce::File argumentEcho()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getSiblingFile ("hub_argument_echo.exe");
}

juce::StringArray waitForLines (const juce::File& file)
{
    // Polls every 50 ms for up to 20 s, because the echo program runs in its own process and
    // writes its file some time after the start call returns. If the file never appears, the
    // result is empty.
    for (int waited = 0; waited < 20000 && ! file.existsAsFile(); waited += 50)
        juce::Thread::sleep (50);

    juce::StringArray lines;
    lines.addTokens (file.loadFileAsString(), "\n", "");

    if (lines.size() > 0 && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1); // after the last line's newline

    return lines;
}
} // namespace

TEST (WindowsArguments, EveryArgumentReadsBackUnchanged)
{
    // The cases cover embedded quotes, backslashes before a quote or at the end, empty arguments,
    // shell metacharacters and non-ASCII text, which are the places where backslash and quote
    // rules interact.
    const std::vector<juce::StringArray> cases = {
        {"plain"},
        {"two words", "tab\there"},
        {"say \"hi\"", "\"", "\"\""},
        {"C:\\Program Files\\Ombrix\\", "ends\\", "ends with two\\\\", "\\\\server\\share\\"},
        {"a\\\"b", "a\\\\\"b", "\\\"at start"},
        {"", "between", ""},
        {"/S", "--quiet", "/D=C:\\Ombrix DROSK", "%1", "^&|<>"},
        {juce::String (juce::CharPointer_UTF8 ("\xc3\x9cnic\xc3\xb8"
                                               "de \xe2\x9c\x93"))},
    };

    for (const auto& arguments : cases)
        EXPECT_EQ (readBack (joinWindowsArguments (arguments)), arguments)
            << joinWindowsArguments (arguments);
}

TEST (WindowsArguments, PlainWordsStayBare)
{
    // Uninstallers such as MsiExec read their own command line; a switch must reach them as written.
    EXPECT_EQ (joinWindowsArguments ({"/X{1E0B1C2D-0000-4000-8000-000000000000}", "/qn", "--quiet"}),
               "/X{1E0B1C2D-0000-4000-8000-000000000000} /qn --quiet");
    // An empty argument must become a pair of quotes; otherwise it would vanish from the command
    // line.
    EXPECT_EQ (quoteWindowsArgument ({}), "\"\"");
}

TEST (WindowsDesktopLauncher, StartsAProgramWhosePathHasSpacesWithEachArgumentIntact)
{
    hub::test::TemporaryFolder temp;
    const auto folder = temp.path().getChildFile ("Ombrix Apps (x86)").getChildFile ("DROSK & Co");
    ASSERT_TRUE (folder.createDirectory());
    const auto program = folder.getChildFile ("un install.exe");
    ASSERT_TRUE (argumentEcho().copyFileTo (program)) << argumentEcho().getFullPathName();

    const auto output = temp.path().getChildFile ("received by echo.txt");
    const juce::StringArray sent{"--quiet", "/S",           "a \"quoted\" word", "trailing\\",
                                 "",        "C:\\Ombrix\\", "%1 & calc",         "x\\\\\"y"};
    // The echo program is given the output file as its first argument, and only the rest is
    // expected in the file, so sent rather than arguments is compared.
    juce::StringArray arguments{output.getFullPathName()};
    arguments.addArray (sent);

    WindowsDesktopLauncher launcher;
    const auto start = launcher.startUninstaller (program, arguments);
    // On failure, start.problem is printed to explain why the program did not start.
    EXPECT_EQ (start.outcome, DesktopLauncher::UninstallerStart::Outcome::started) << start.problem;
    EXPECT_EQ (waitForLines (output), sent);
}

TEST (WindowsDesktopLauncher, RefusesWhatItMustNotStart)
{
    hub::test::TemporaryFolder temp;
    WindowsDesktopLauncher launcher;

    // A missing program is reported as failed rather than started.
    const auto missing = launcher.startUninstaller (temp.path().getChildFile ("gone.exe"), {"/S"});
    EXPECT_EQ (missing.outcome, DesktopLauncher::UninstallerStart::Outcome::failed);
    // A folder is refused where a program, an installer or a file is expected; a missing folder or
    // file is refused for opening or revealing.
    EXPECT_FALSE (launcher.startProgram (temp.path(), {}));
    EXPECT_FALSE (launcher.startInstaller (temp.path()));
    EXPECT_FALSE (launcher.openFile (temp.path()));
    EXPECT_FALSE (launcher.openFolder (temp.path().getChildFile ("gone")));
    EXPECT_FALSE (launcher.revealFile (temp.path().getChildFile ("gone.txt")));

    // Local files, script and custom schemes, an address with no host, an unencoded space and a
    // mail link carrying an attachment must each be refused.
    for (const auto* address : {"file:///C:/Windows/System32/calc.exe", "C:\\Windows\\System32\\calc.exe",
                                "javascript:alert(1)", "ombrixhub://auth?code=1", "https://",
                                "https://example.com/a b", "mailto:a@example.com?attach=C:\\secret"})
        EXPECT_FALSE (launcher.openUrl (address)) << address;
}
