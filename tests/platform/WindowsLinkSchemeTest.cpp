/*
 * Tests registerLinkSchemeUnder against a classes key under HKEY_CURRENT_USER. A random number
 * makes the key unique to each test, and the fixture's destructor deletes it. A registration must
 * mark the scheme key as a URL protocol, with an empty URL Protocol value and a description
 * beginning "URL:". Its open command must quote the program path and pass the link as a single
 * quoted argument. Registering again from a new path replaces the command, and repeating the call
 * leaves it as it is.
 */
#include "platform/windows/WindowsLinkScheme.h"

#include <gtest/gtest.h>

using namespace hub::platform;

namespace
{
/** A classes key of the test's own under HKEY_CURRENT_USER, removed afterwards. */
struct LinkSchemeTest : public ::testing::Test
{
    // The random segment keeps this test's keys apart from any other run's.
    juce::String classes =
        "Software\\Ombrix Hub Tests\\" + juce::String (juce::Random().nextInt64()) + "\\Classes";
    juce::String scheme = "HKEY_CURRENT_USER\\" + classes + "\\ombrixhub\\";

    ~LinkSchemeTest() override
    {
        // Deleting the parent of Classes removes the random segment and everything registered
        // beneath it.
        juce::WindowsRegistry::deleteKey ("HKEY_CURRENT_USER\\" +
                                          classes.upToLastOccurrenceOf ("\\", false, false));
    }

    juce::String command() const
    {
        return juce::WindowsRegistry::getValue (scheme + "shell\\open\\command\\");
    }
};
} // namespace

TEST_F (LinkSchemeTest, RegistersTheProgramToReceiveTheLinkAsItsOnlyArgument)
{
    const juce::File program ("C:\\Program Files\\Ombrix Hub\\Ombrix Hub.exe");
    ASSERT_TRUE (registerLinkSchemeUnder (classes, program));

    EXPECT_TRUE (juce::WindowsRegistry::valueExists (scheme + "URL Protocol"));
    // The "missing" default tells an absent value apart from the empty value that must be stored.
    EXPECT_EQ (juce::WindowsRegistry::getValue (scheme + "URL Protocol", "missing"), "");
    EXPECT_TRUE (juce::WindowsRegistry::getValue (scheme).startsWith ("URL:"));
    EXPECT_EQ (command(), "\"C:\\Program Files\\Ombrix Hub\\Ombrix Hub.exe\" \"%1\"");

    // Run again from elsewhere: the command follows the program; run again unchanged: it stays.
    const juce::File moved ("D:\\Portable apps\\Ombrix Hub.exe");
    ASSERT_TRUE (registerLinkSchemeUnder (classes, moved));
    EXPECT_EQ (command(), "\"D:\\Portable apps\\Ombrix Hub.exe\" \"%1\"");
    ASSERT_TRUE (registerLinkSchemeUnder (classes, moved));
    EXPECT_EQ (command(), "\"D:\\Portable apps\\Ombrix Hub.exe\" \"%1\"");
}
