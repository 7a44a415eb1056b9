/*
 * Tests the installed-product lookup against real temporary folders and a fake registry.
 * BundleTree builds three plugin folders and bundle directories inside them. scanInstalled and
 * findBundleForReveal then probe those folders by the names nameCandidates derives from an id and
 * a display name, and versionFromModuleInfo reads each bundle's version from its moduleinfo.json
 * text. The registry tests add uninstall keys through ScopedFakePlatform and check which entry
 * findUninstallEntry picks. Each test builds its own tree or fake platform, so no state passes
 * between tests.
 */
#include "catalog/InstalledProducts.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace hub;

namespace
{
// These are the uninstall roots. The order test shows a match under this root outranks one under
// the 32-bit view, which in turn outranks one under the user root, whatever order the keys are
// added in.
constexpr const char* hklm = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* hklm32 =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* hkcu = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

/** Three VST3 folders in a temporary tree, and bundles made in them. */
struct BundleTree
{
    // Declared before folders because members initialise in declaration order, and the folder list
    // is built from this temporary root.
    hub::test::TemporaryFolder temp;
    juce::Array<juce::File> folders{temp.path().getChildFile ("usr-lib-vst3"),
                                    temp.path().getChildFile ("usr-local-lib-vst3"),
                                    temp.path().getChildFile ("home-vst3")};

    // Makes the three folders exist, so bundle() can create children in them and scans meet empty
    // directories.
    BundleTree()
    {
        for (auto& f : folders)
            f.createDirectory();
    }

    /** A bundle folder; with a version, its moduleinfo.json names it. */
    juce::File bundle (int folder, const juce::String& name, const juce::String& version = {})
    {
        // Built as text: getChildFile would read a name beginning with "~" as a path of its own.
        const juce::File b (folders[folder].getFullPathName() + "/" + name + ".vst3");
        // The architecture subfolder makes the .vst3 a directory. The scan counts only a directory
        // as a bundle; a plain file of the same name is passed over.
        b.getChildFile ("Contents/x86_64-linux").createDirectory();

        // Without a version no moduleinfo.json is written, which gives an installed bundle whose
        // version is unknown.
        if (version.isNotEmpty())
            moduleInfo (b, "{\n  \"Name\": \"" + name + "\",\n  \"Version\": \"" + version +
                               "\",\n  \"Factory Info\": {}\n}\n");

        return b;
    }

    // Static so a test can write any text, oversized or malformed, into a bundle made earlier. The
    // Resources folder is created first because bundle() makes only the architecture folder.
    static void moduleInfo (const juce::File& bundle, const juce::String& text)
    {
        const auto f = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text);
    }
};
} // namespace

TEST (InstalledProducts, NameCandidatesFollowTheTableThenNameThenId)
{
    // Surrounding spaces are trimmed and the text is upper-cased, but repeats are not removed, so
    // this id and name give four candidates.
    EXPECT_EQ (nameCandidates ("koppa", " KOPPA "),
               juce::StringArray ({"Ombrix KOPPA", "KOPPA", "Ombrix KOPPA", "KOPPA"}));
    EXPECT_EQ (nameCandidates ("Halden", "HALDEN"),
               juce::StringArray ({"HALDEN", "HALDEN", "Ombrix HALDEN", "HALDEN"}));
    EXPECT_EQ (nameCandidates ("drum-forge", ""), juce::StringArray ({"Ombrix DRUM-FORGE", "DRUM-FORGE"}));
    // An empty id and a name of a single space give no candidates, so a scan with them would probe
    // nothing.
    EXPECT_TRUE (nameCandidates ("", " ").isEmpty());
}

TEST (InstalledProducts, VersionIsFoundByTextSearch)
{
    struct Case
    {
        const char* text;
        const char* version;
    };

    // The key match is case-sensitive, and the value must be a quoted string, whose spaces are
    // trimmed. The first Version in the text wins, even ahead of one in a nested object. The text
    // need not be valid JSON, but an unterminated or unquoted value gives an empty version.
    const Case cases[] = {
        {R"({"Name":"X","Version" : " 1.4.2 ","Other":"1"})", "1.4.2"},
        {R"({"Version":"2.0", "Compatibility": {"Version":"9"}})", "2.0"},
        {"// comment\n{ \"Version\": \"3.1\", trailing, }", "3.1"},
        {R"({"version":"1.0"})", ""},
        {R"({"Version": 12})", ""},
        {R"({"Version":"1.)", ""},
        {R"({"Version")", ""},
        {"", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (versionFromModuleInfo (c.text), c.version);
    }
}

TEST (InstalledProducts, ScanFindsBundleFoldersOnlyAndTakesTheFirstVersion)
{
    BundleTree tree;
    const auto first = tree.bundle (1, "Ombrix KOPPA"); // no moduleinfo.json: installed, version unknown
    const auto second = tree.bundle (2, "KOPPA", "1.8.0");
    tree.folders[0].getChildFile ("KOPPA.vst3").replaceWithText ("a single-file plugin is not a bundle");

    const auto scan = scanInstalled ("koppa", "KOPPA", tree.folders);

    // Each of the four candidate names is tried in each of the three folders, so 4 * 3 = 12 probes
    // are counted.
    EXPECT_EQ (scan.probedCount, 4 * 3);
    ASSERT_EQ (scan.found.size(), 2u);
    // Results follow folder order: folder 1 comes before folder 2, and folder 0 holds only a plain
    // file.
    EXPECT_EQ (scan.found[0].first, first);
    EXPECT_EQ (scan.found[0].second, "");
    EXPECT_EQ (scan.found[1].first, second);
    // The first bundle has no version, yet 1.8.0 is reported, so installedVersion takes the first
    // non-empty version in folder order.
    EXPECT_EQ (scan.installedVersion(), "1.8.0");
    // Reveal returns the first bundle found, even though that one has no version.
    EXPECT_EQ (findBundleForReveal ("koppa", "KOPPA", tree.folders), first);

    const auto none = scanInstalled ("drosk", "DROSK", tree.folders);
    EXPECT_FALSE (none.installed());
    // With nothing installed, reveal falls back to the first folder; with no folders at all it
    // gives an empty File.
    EXPECT_EQ (findBundleForReveal ("drosk", "DROSK", tree.folders), tree.folders[0]);
    EXPECT_EQ (findBundleForReveal ("drosk", "DROSK", {}), juce::File());

    // Only a single-file .vst3: not installed.
    EXPECT_FALSE (scanInstalled ("koppa", "KOPPA", {tree.folders[0]}).installed());
}

TEST (InstalledProducts, BadModuleInfoGivesAnEmptyVersionAndBadBundlesAreSkipped)
{
    BundleTree tree;

    const auto binary = tree.bundle (0, "Ombrix DROSK");
    juce::MemoryBlock junk;
    for (int i = 0; i < 4096; ++i)
        junk.append ("\xff\x00\xc3", 3);
    binary.getChildFile ("Contents/Resources").createDirectory();
    binary.getChildFile ("Contents/Resources/moduleinfo.json")
        .replaceWithData (junk.getData(), junk.getSize());
    // Bytes that are not text give an empty version, but the bundle is still scanned without
    // failing.
    EXPECT_EQ (scanInstalled ("drosk", "DROSK", tree.folders).installedVersion(), "");

    // A version beyond the bounded prefix is not read.
    const auto huge = tree.bundle (0, "Ombrix BREL");
    // maxModuleInfoBytes spaces push the key past the bounded read, so the bundle is installed but
    // its version is empty.
    BundleTree::moduleInfo (huge, "{" + juce::String::repeatedString (" ", (int) maxModuleInfoBytes) +
                                      "\"Version\":\"1.0\"}");
    const auto hugeScan = scanInstalled ("brel", "BREL", tree.folders);
    EXPECT_TRUE (hugeScan.installed());
    EXPECT_EQ (hugeScan.installedVersion(), "");

    // A moduleinfo.json that is a folder, and a link loop in place of a bundle.
    const auto folderInfo = tree.bundle (0, "Ombrix VARNEL");
    folderInfo.getChildFile ("Contents/Resources/moduleinfo.json").createDirectory();
    // A folder where moduleinfo.json should be does not drop the bundle: exactly one entry is
    // found.
    EXPECT_EQ (scanInstalled ("varnel", "VARNEL", tree.folders).found.size(), 1u);

    const auto loop = tree.folders[1].getChildFile ("HALDEN.vst3");
    // The link points at itself, so it never resolves to a directory, and the scan must neither
    // count it nor hang on it.
    ASSERT_EQ (::symlink (loop.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);
    EXPECT_FALSE (scanInstalled ("halden", "HALDEN", tree.folders).installed());

    // A bundle reached through a link counts once per path.
    const auto real = tree.bundle (0, "Ombrix TAMBER", "1.0.4");
    const auto link = tree.folders[2].getChildFile ("Ombrix TAMBER.vst3");
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // The real bundle in folder 0 and the link in folder 2 are both listed, so links are not
    // merged into their target. The mixed-case name still matches because candidates are
    // upper-cased.
    EXPECT_EQ (scanInstalled ("tamber", "Tamber", tree.folders).found.size(), 2u);

    // A name with a separator never reaches outside the folders.
    tree.temp.path().getChildFile ("outside.vst3").createDirectory();
    // outside.vst3 sits one level above the folders, and a name containing a separator must not
    // resolve to it.
    EXPECT_FALSE (scanInstalled ("x", "../outside", tree.folders).installed());

    // Nor does a name beginning with "~", which the file layer would otherwise read as a path of its own.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The working directory moves to the temporary root so that a stray ~.vst3 exists beside the
    // folders. The previous directory is restored at the end of the test.
    tree.temp.path().setAsCurrentWorkingDirectory();
    ASSERT_TRUE (juce::File (tree.temp.path().getFullPathName() + "/~.vst3").createDirectory().wasOk());
    // Only the stray ~.vst3 outside the folders exists, so nothing is found and reveal falls back
    // to the first folder.
    EXPECT_FALSE (scanInstalled ("tilde", "~", tree.folders).installed());
    EXPECT_EQ (findBundleForReveal ("tilde", "~", tree.folders), tree.folders[0]);
    // A literal ~.vst3 inside folder 1 is found by its exact path, and its version is read.
    const auto literal = tree.bundle (1, "~", "2.0");
    EXPECT_EQ (scanInstalled ("tilde", "~", tree.folders).installedVersion(), "2.0");
    EXPECT_EQ (findBundleForReveal ("tilde", "~", tree.folders), literal);
    previous.setAsCurrentWorkingDirectory();
}

TEST (InstalledProducts, AnUnreadableBundleIsSkipped)
{
    // A root process reads files whatever their mode, so the lock below would not stop the scan.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a bundle whatever its mode";

    BundleTree tree;
    const auto locked = tree.bundle (2, "Ombrix LOCKED", "1.0");
    ASSERT_TRUE (locked.setReadOnly (true, false));
    // Mode 0 removes every permission from the bundle folder, so the scan cannot enter it and must
    // skip it rather than fail.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);
    // With an empty name, the candidates come from the id alone.
    EXPECT_FALSE (scanInstalled ("locked", "", tree.folders).installed());
    ::chmod (locked.getFullPathName().toRawUTF8(), 0755);
}

TEST (InstalledProducts, UpdateRuleUsesTheSharedVersionComparison)
{
    struct Case
    {
        bool installed;
        const char* installedVersion;
        const char* latest;
        bool update;
    };

    // A leading v is ignored and parts compare as numbers, so 1.10 is newer than 1.2. Trailing
    // zero parts and a beta suffix do not make an update. An empty version on either side, an
    // installed version that is newer, or no install at all each mean no update.
    const Case cases[] = {
        {true, "v1.2", "1.10", true},   {true, "1.2.0", "1.2", false}, {true, "2.0-beta", "2.0", false},
        {true, "2.3.0", "2.3.1", true}, {true, "", "2.3.1", false},    {true, "1.0", "", false},
        {false, "1.0", "2.0", false},   {true, "3.0", "2.9.9", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.installedVersion) + " vs " + c.latest);
        EXPECT_EQ (isUpdateAvailable (c.installed, c.installedVersion, c.latest), c.update);
    }
}

TEST (InstalledProducts, UninstallMatchingTable)
{
    struct Case
    {
        const char* displayName;
        const char* publisher;
        bool matchesKoppa;
    };

    // A display name matches the publisher prefix plus the name, in any case, and may be followed
    // by a version or digits but not by a letter. A publisher that is neither empty nor one naming
    // the prefix vetoes the match. The bare name matches after trimming.
    const Case cases[] = {
        {"Ombrix KOPPA", "Ombrix Audio", true},
        {"ombrix koppa 1.8.0", "", true},
        {"Ombrix KOPPA1", "OMBRIX", true},
        {"Ombrix KOPPAX", "Ombrix", false},
        {"Ombrix KOPPA", "Other Audio Ltd", false},
        {"  KOPPA  ", "Ombrix", true}, // the product name
        {"Ombrix Hub", "Ombrix", false},
        {"", "Ombrix", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.displayName) + " / " + c.publisher);
        // A fresh fake platform per case keeps each registry holding just one key.
        hub::test::ScopedFakePlatform platform;
        auto& registry = *platform.fakes.registry;
        registry.addSubkey (hklm, "{KEY}");
        registry.setString (juce::String (hklm) + "\\{KEY}", "DisplayName", c.displayName);
        registry.setString (juce::String (hklm) + "\\{KEY}", "Publisher", c.publisher);

        const auto entry = findUninstallEntry ("koppa", "KOPPA");
        EXPECT_EQ (! entry.isEmpty(), c.matchesKoppa);
    }
}

TEST (InstalledProducts, TheHubItselfIsNeverAProductButHubbleIs)
{
    struct Case
    {
        const char* displayName;
        const char* id;
        const char* name;
        bool matches;
    };

    // "ombrix hub" as a product id would match the hub's own entry were it not skipped.
    const Case cases[] = {
        {"Ombrix Hub", "hub", "Ombrix Hub", false},       {"Ombrix Hub 0.13.9", "hub", "Ombrix Hub", false},
        {"Ombrix Hub2", "hub", "Ombrix Hub", false},      {"Ombrix Hubble", "hubble", "", true},
        {"Ombrix Hubble 2.0", "", "Ombrix Hubble", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayName);
        hub::test::ScopedFakePlatform platform;
        auto& registry = *platform.fakes.registry;
        registry.addSubkey (hkcu, "k");
        registry.setString (juce::String (hkcu) + "\\k", "DisplayName", c.displayName);
        EXPECT_EQ (! findUninstallEntry (c.id, c.name).isEmpty(), c.matches);
    }
}

TEST (InstalledProducts, UninstallRootsAreSearchedInOrderAndTheQuietCommandWins)
{
    hub::test::ScopedFakePlatform platform;
    auto& registry = *platform.fakes.registry;

    // Every key gets the same publisher, version and location, so only the root, display name and
    // commands tell the entries apart.
    const auto add = [&registry] (const char* root, const char* key, const char* name, const char* command,
                                  const char* quiet)
    {
        const auto path = juce::String (root) + "\\" + key;
        registry.addSubkey (root, key);
        registry.setString (path, "DisplayName", name);
        registry.setString (path, "Publisher", "Ombrix");
        registry.setString (path, "DisplayVersion", "2.3.1");
        registry.setString (path, "InstallLocation", "C:\\Program Files\\Ombrix\\DROSK");
        registry.setString (path, "UninstallString", command);
        registry.setString (path, "QuietUninstallString", quiet);
    };

    add (hkcu, "user-drosk", "Ombrix DROSK", "user.exe", "");
    // With only the user key present, that key is found.
    EXPECT_EQ (findUninstallEntry ("drosk", "DROSK").rootLabel, "HKCU");

    add (hklm32, "wow-drosk", "Ombrix DROSK 2.3.1", "wow.exe", "");
    add (hklm, "other", "Ombrix KOPPA", "k.exe", "");
    auto entry = findUninstallEntry ("drosk", "DROSK");
    // The 32-bit machine key outranks the user key even though it was added later. The other key
    // under the main root names another product and is passed over.
    EXPECT_EQ (entry.rootLabel, "HKLM32");
    EXPECT_EQ (entry.keyName, "wow-drosk");
    EXPECT_EQ (entry.uninstallCommand, "wow.exe");
    // With no quiet command, the plain uninstall string is used and quiet stays false.
    EXPECT_FALSE (entry.quiet);

    add (hklm, "main-drosk", "Ombrix DROSK", "main.exe", "main.exe /S");
    // A matching key under the main root outranks both. Its quiet command replaces UninstallString
    // and sets quiet.
    entry = findUninstallEntry ("drosk", "DROSK");
    EXPECT_EQ (entry.rootLabel, "HKLM");
    EXPECT_EQ (entry.displayName, "Ombrix DROSK");
    EXPECT_EQ (entry.publisher, "Ombrix");
    EXPECT_EQ (entry.displayVersion, "2.3.1");
    EXPECT_EQ (entry.installLocation, "C:\\Program Files\\Ombrix\\DROSK");
    EXPECT_EQ (entry.uninstallCommand, "main.exe /S");
    EXPECT_TRUE (entry.quiet);

    // When no key matches, an empty entry comes back.
    EXPECT_TRUE (findUninstallEntry ("brel", "BREL").isEmpty());
}
