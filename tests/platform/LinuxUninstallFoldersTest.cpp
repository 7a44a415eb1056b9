/*
 * Tests LinuxRegistryReader, which presents one JSON file per installed program, kept in a system
 * and a user uninstall folder, as registry-like keys and values. The fixture points the reader at
 * two folders inside a temporary tree, and program() writes one key's file. Key names are file
 * names without .json, and value names match without regard to letter case. Files that fail to
 * parse or are oversized read as empty, though they are still listed as keys. The product lookup
 * is then run through scoped services, and the default folders are checked against the XDG data
 * variables.
 */
#include "catalog/InstalledProducts.h"
#include "platform/linux/LinuxRegistryReader.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace hub::platform;

namespace
{
struct UninstallFolders : public ::testing::Test
{
    hub::test::TemporaryFolder temp;
    // Both folders sit inside temp, so each test starts with empty folders and touches nothing
    // outside its own tree.
    juce::File systemFolder = temp.path().getChildFile ("share/ombrix/uninstall");
    juce::File userFolder = temp.path().getChildFile ("home/.local/share/ombrix/uninstall");
    // Member initialisers run before SetUp, so the reader receives folder paths that are created
    // only afterwards.
    std::shared_ptr<LinuxRegistryReader> reader = std::make_shared<LinuxRegistryReader> (
        temp.path().getChildFile ("registry.json"), nullptr, systemFolder, userFolder);

    void SetUp() override
    {
        systemFolder.createDirectory();
        userFolder.createDirectory();
    }

    static void program (const juce::File& folder, const juce::String& key, const juce::String& json)
    {
        // An ASSERT inside a void helper ends only the helper on failure; the calling test carries
        // on.
        ASSERT_TRUE (folder.getChildFile (key + ".json").replaceWithText (json));
    }
};
} // namespace

TEST_F (UninstallFolders, EachFileIsOneRegisteredProgram)
{
    program (systemFolder, "ombrix-koppa", R"({"DisplayName":"Ombrix KOPPA","Publisher":"Ombrix",
        "DisplayVersion":"1.8.0","InstallLocation":"/opt/ombrix/koppa",
        "UninstallString":"/opt/ombrix/koppa/uninstall","QuietUninstallString":"/opt/ombrix/koppa/uninstall --quiet"})");
    program (systemFolder, "broken", "{\"DisplayName\":");
    program (systemFolder, "list", "[1,2]");
    // notes.txt has no .json ending, so it must not be listed as a key.
    ASSERT_TRUE (systemFolder.getChildFile ("notes.txt").replaceWithText ("not a program"));

    const auto roots = reader->uninstallRoots();
    // The SYSTEM root is listed first, then USER.
    ASSERT_EQ (roots.size(), 2u);
    EXPECT_EQ (roots[0].label, "SYSTEM");
    EXPECT_EQ (roots[1].label, "USER");

    // Keys come back as file stems in alphabetical order; files that do not parse, and a JSON
    // array, still count as keys.
    EXPECT_EQ (reader->subkeyNames (roots[0].keyPath),
               juce::StringArray ({"broken", "list", "ombrix-koppa"}));
    EXPECT_TRUE (reader->subkeyNames (roots[1].keyPath).isEmpty());

    const auto key = roots[0].keyPath + "\\ombrix-koppa";
    // The lower-case value name still finds DisplayName.
    EXPECT_EQ (reader->readString (key, "displayname"), "Ombrix KOPPA");
    EXPECT_EQ (reader->readString (key, "QuietUninstallString"), "/opt/ombrix/koppa/uninstall --quiet");
    EXPECT_EQ (reader->readString (key, "Missing"), "");
    // A file that fails to parse reads as empty for every value.
    EXPECT_EQ (reader->readString (roots[0].keyPath + "\\broken", "DisplayName"), "");
    // A key path that climbs upward with ..\.. must not reach a file outside the root.
    EXPECT_EQ (reader->readString (roots[0].keyPath + "\\..\\..\\x", "DisplayName"), "");

    // An oversized file reads as empty.
    program (userFolder, "huge",
             "{\"DisplayName\":\"Ombrix BREL\",\"pad\":\"" + juce::String::repeatedString ("x", 70000) +
                 "\"}");
    // The padding pushes the file past 70000 bytes, and it reads as empty even though DisplayName
    // is present.
    EXPECT_EQ (reader->readString (roots[1].keyPath + "\\huge", "DisplayName"), "");
}

TEST_F (UninstallFolders, TheSystemFolderIsSearchedBeforeTheUsersAndLabelsTheMatch)
{
    program (userFolder, "drosk",
             R"({"DisplayName":"Ombrix DROSK","Publisher":"Ombrix","UninstallString":"u"})");

    hub::test::FakePlatform fakes;
    auto services = fakes.services();
    // Putting the reader into the services makes the lookup below read these folders instead of
    // the fake registry.
    services.registry = reader;
    ScopedServices scope (services);

    // With only the user file present, the match comes from USER and carries that key's name and
    // UninstallString.
    auto entry = hub::findUninstallEntry ("drosk", "DROSK");
    EXPECT_EQ (entry.rootLabel, "USER");
    EXPECT_EQ (entry.keyName, "drosk");
    EXPECT_EQ (entry.uninstallCommand, "u");

    // Once a system file also names the product, the SYSTEM root wins even though the user key is
    // still there.
    program (systemFolder, "drosk-all-users", R"({"DisplayName":"Ombrix DROSK 2.3.1","Publisher":"Ombrix"})");
    entry = hub::findUninstallEntry ("drosk", "DROSK");
    EXPECT_EQ (entry.rootLabel, "SYSTEM");
    EXPECT_EQ (entry.keyName, "drosk-all-users");
}

TEST (UninstallFolderDefaults, FollowTheXdgDataFolders)
{
    {
        // The relative entry is skipped, so the first absolute entry, /opt/share, supplies the
        // system folder, and XDG_DATA_HOME is used as given for the user folder.
        hub::test::ScopedEnvironmentVariable dirs ("XDG_DATA_DIRS", "relative/share:/opt/share:/usr/share");
        hub::test::ScopedEnvironmentVariable home ("XDG_DATA_HOME", "/tmp/u/data");
        EXPECT_EQ (LinuxRegistryReader::defaultSystemUninstallFolder(),
                   juce::File ("/opt/share/ombrix/uninstall"));
        EXPECT_EQ (LinuxRegistryReader::defaultUserUninstallFolder(),
                   juce::File ("/tmp/u/data/ombrix/uninstall"));
    }
    {
        // With both variables unset, the defaults are /usr/local/share for the system folder and
        // .local/share under the home folder for the user's.
        hub::test::ScopedEnvironmentVariable dirs ("XDG_DATA_DIRS", std::nullopt);
        hub::test::ScopedEnvironmentVariable home ("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ (LinuxRegistryReader::defaultSystemUninstallFolder(),
                   juce::File ("/usr/local/share/ombrix/uninstall"));
        EXPECT_EQ (LinuxRegistryReader::defaultUserUninstallFolder(),
                   juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                       .getChildFile (".local/share/ombrix/uninstall"));
    }
}
