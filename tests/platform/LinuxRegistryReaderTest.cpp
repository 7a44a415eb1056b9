/*
 * Checks LinuxRegistryReader, which answers registry-style lookups from two sources. The downloads
 * value under the current-user shell folders key comes from a resolver function given at
 * construction. Other keys are read from a JSON file that maps key paths to optional "subkeys" and
 * "values" objects, and an entry in that file can also override the resolver. Key and value names
 * match without regard to case, and a missing or broken file reads as empty instead of failing.
 */
#include "platform/linux/LinuxRegistryReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;

namespace
{
constexpr const char* uninstallKey =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The first key lists subkeys, of which only the first string qualifies. The other two child names
// come from the paths of deeper keys, one written with the HKLM abbreviation and one with forward
// slashes.
constexpr const char* registryFixture = R"({
  "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall": {
    "subkeys": [ "{1234-ABCD}", "bad\\name", 7, "" ]
  },
  "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ombrix Tamber": {
    "values": { "DisplayName": "Ombrix Tamber", "DisplayVersion": "1.4.2", "EstimatedSize": 20480 }
  },
  "HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Ombrix DROSK/Nested": { "values": {} },
  "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications": {
    "values": { "ToastEnabled": 0 }
  }
})";

struct RegistryTest : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    juce::File file = temp.path().getChildFile ("registry.json");
    // The resolver returns a folder only for the downloads value name, compared without case, and
    // an empty File otherwise.
    LinuxRegistryReader reader{file, [] (const juce::String& valueName)
                               {
                                   return valueName.equalsIgnoreCase (LinuxRegistryReader::downloadsValueName)
                                              ? juce::File ("/home/ana/Fetched")
                                              : juce::File();
                               }};
};
} // namespace

TEST_F (RegistryTest, ShellFoldersDownloadsComesFromTheUserFolders)
{
    EXPECT_EQ (
        reader.readString (LinuxRegistryReader::shellFoldersKey, "{374DE290-123F-4565-9164-39C4925E467B}"),
        "/home/ana/Fetched");
    // Abbreviated hive, lower case, a trailing backslash and a lower-case value name still reach
    // the resolver.
    EXPECT_EQ (
        reader.readString ("HKCU\\software\\microsoft\\windows\\currentversion\\explorer\\shell folders\\",
                           "{374de290-123f-4565-9164-39c4925e467b}"),
        "/home/ana/Fetched");
    EXPECT_EQ (reader.readString (LinuxRegistryReader::shellFoldersKey, "Desktop"), "");
    // Only the current-user shell folders key is answered by the resolver; the same path under the
    // local-machine hive gives an empty string.
    EXPECT_EQ (
        reader.readString (
            "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
            LinuxRegistryReader::downloadsValueName),
        "");
}

TEST_F (RegistryTest, OtherKeysComeFromTheJsonFile)
{
    // No file exists yet, so the result is empty. The file written next is seen by the later call,
    // so the reader does not keep an earlier read.
    EXPECT_TRUE (reader.subkeyNames (uninstallKey).isEmpty());
    ASSERT_TRUE (file.replaceWithText (registryFixture));

    const auto names = reader.subkeyNames (uninstallKey);
    // Deeper keys contribute only their first name below the asked key, so Nested is not listed.
    EXPECT_EQ (names, juce::StringArray ({"{1234-ABCD}", "Ombrix Tamber", "Ombrix DROSK"}));

    const juce::String tamber = juce::String (uninstallKey) + "\\Ombrix Tamber";
    EXPECT_EQ (reader.readString (tamber, "DisplayName"), "Ombrix Tamber");
    EXPECT_EQ (reader.readString (tamber.toUpperCase(), "displayversion"), "1.4.2");
    // A JSON number is returned as its decimal text.
    EXPECT_EQ (reader.readString (tamber, "EstimatedSize"), "20480");
    EXPECT_EQ (reader.readString (tamber, "Publisher"), "");
    EXPECT_EQ (reader.readString (juce::String (uninstallKey) + "\\Nothing", "DisplayName"), "");
    EXPECT_EQ (reader.readString (
                   "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications",
                   "ToastEnabled"),
               "0");
    // A key with only values has no subkeys.
    EXPECT_TRUE (reader.subkeyNames (tamber).isEmpty());
}

TEST_F (RegistryTest, TheFileCanOverrideShellFolders)
{
    ASSERT_TRUE (file.replaceWithText (
        R"({ "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders":
                                            { "values": { "{374DE290-123F-4565-9164-39C4925E467B}": "/mnt/dl" } } })"));
    // The file's explicit entry wins over the resolver.
    EXPECT_EQ (
        reader.readString (LinuxRegistryReader::shellFoldersKey, LinuxRegistryReader::downloadsValueName),
        "/mnt/dl");
}

TEST_F (RegistryTest, BrokenFilesReadAsEmpty)
{
    // 5000 nested arrays, read as empty like the other broken texts.
    const juce::String deep =
        juce::String::repeatedString ("[", 5000) + juce::String::repeatedString ("]", 5000);

    for (const auto& text :
         {juce::String ("{ not json"), juce::String ("[1, 2]"), juce::String ("\"text\""), deep})
    {
        ASSERT_TRUE (file.replaceWithText (text));
        EXPECT_TRUE (reader.subkeyNames (uninstallKey).isEmpty());
        EXPECT_EQ (reader.readString (uninstallKey, "x"), "");
        // The shell folders lookup still answers from the resolver while the file is unusable.
        EXPECT_EQ (
            reader.readString (LinuxRegistryReader::shellFoldersKey, LinuxRegistryReader::downloadsValueName),
            "/home/ana/Fetched");
    }
}

TEST (LinuxRegistryReader, KeyPathsNormalise)
{
    // Slashes become backslashes, doubled separators collapse and a trailing separator is dropped.
    // The hive abbreviation is expanded whatever its case, while the rest of the path keeps its
    // case.
    EXPECT_EQ (LinuxRegistryReader::normaliseKeyPath ("HKCU/Software//X\\"),
               "HKEY_CURRENT_USER\\Software\\X");
    EXPECT_EQ (LinuxRegistryReader::normaliseKeyPath ("hklm\\A"), "HKEY_LOCAL_MACHINE\\A");
    EXPECT_EQ (LinuxRegistryReader::normaliseKeyPath (""), "");
}
