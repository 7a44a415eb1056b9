/*
 * Table tests for the installer helpers: naming a downloaded installer from its address, judging
 * whether a file on disk can stand for a published installer, the ".version" and ".part" files
 * kept beside it, setting a refused installer aside, file-type badges, and splitting uninstall
 * commands. Most tests build an array of cases and check each row, streaming the row's address or
 * command into the failure message. The file tests work in a fresh TemporaryFolder, one per case
 * or per test.
 */
#include "downloads/Installers.h"
#include "core/FolderJoin.h"
#include "platform/PlatformTexts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace hub;

TEST (Installers, InstallerFileNameTable)
{
    struct Case
    {
        const char* address;
        const char* id;
        bool plugin;
        const char* expected;
    };

    // Where the last path segment is empty, has no extension or decodes to an unusable name, the
    // fallback is used: ".../win/setup" with "koppa" gives "koppa{ext}", and a pack without a
    // plugin flag gets ".zip". Decoded slashes and backslashes are removed from a name rather than
    // splitting it, so "%2E%2E%5Cevil.exe" becomes "..evil.exe". An encoded NUL falls back to the
    // product name, and ids such as "../../etc" fall back to "installer{ext}".
    const Case cases[] = {
        {"https://cdn.ombrix.test/win/drosk-setup.exe", "drosk", true, "drosk-setup.exe"},
        {"https://cdn.ombrix.test/win/BREL%20Setup%201.0.2.exe?sig=a/b.c&x=1", "brel", true,
         "BREL Setup 1.0.2.exe"},
        {"  https://cdn.ombrix.test/win/halden-setup.run  ", "halden", true, "halden-setup.run"},
        {"https://cdn.ombrix.test/win/", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/packs/", "drum-forge", false, "drum-forge.zip"},
        {"https://cdn.ombrix.test/download?file=kit.zip", "drum-forge", false, "drum-forge.zip"},
        {"https://cdn.ombrix.test/win/setup", "koppa", true, "koppa{ext}"},
        // A fragment is no part of the path.
        {"https://cdn.ombrix.test/win/drosk-setup.run#notes", "drosk", true, "drosk-setup.run"},
        // Names that would leave the Downloads folder, or mean it, never come through.
        {"https://cdn.ombrix.test/win/..", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/%2E%2E", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/..%2F..%2F.bashrc", "drosk", true, ".....bashrc"},
        {"https://cdn.ombrix.test/win/%2E%2E%5Cevil.exe", "drosk", true, "..evil.exe"},
        {"https://cdn.ombrix.test/win/x%00y.exe", "drosk", true, "drosk{ext}"},
        {"https://cdn.ombrix.test/win/-rf.exe", "drosk", true, "-rf.exe"},
        {"https://cdn.ombrix.test/win/", "../../etc", true, "installer{ext}"},
        {"https://cdn.ombrix.test/win/", "..", true, "installer{ext}"},
    };

    for (const auto& c : cases)
    {
        // "{ext}": the extension the hub gives an installer it names itself, which differs by platform.
        const auto expected =
            juce::String (c.expected).replace ("{ext}", platform::platformTexts().installerExtension);
        // installerFileName receives the address together with the name it falls back on, which
        // productFallbackName builds from the id and the plugin flag.
        const auto name = installerFileName (c.address, productFallbackName (c.id, c.plugin));
        EXPECT_EQ (name, expected) << c.address;

        // Whatever the address, the name stays directly inside the folder.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        EXPECT_EQ (fileInside (folder, name).getParentDirectory(), folder) << c.address;
    }
}

namespace
{
/** The published installer's bytes, and their SHA-256 written out. */
const char* const publishedBytes = "DROSK installer 2.3.1\n";
const char* const publishedDigest = "a7ad26cfc773ba319fc48948335bc144d80f8bfb496d899a9e9924d966c2f4ad";
// This is the byte length of publishedBytes ("DROSK installer 2.3.1\n" has 22 characters), so the
// size check passes only for a file of exactly that length.
const juce::int64 publishedSize = 22;
} // namespace

// The same file is judged by quickInstallerCheck and installerCheck, which differ where the bytes
// themselves matter. With "other bytes of the published size" the quick check finds nothing wrong
// while the full check reports a digest mismatch, so only the full check compares content.
// Conversely, with the published bytes under an old record the quick check reports otherVersion
// while the full check, trusting the digest, reports none.
TEST (Installers, WhichFileCanStandForThePublishedInstaller)
{
    using M = InstallerMismatch;
    // 60 copies of "2.3.0 " make a 360-character record; its row expects none, so a record that
    // long is not read as naming another version.
    const auto longRecord = juce::String::repeatedString ("2.3.0 ", 60);

    struct Case
    {
        const char* name;
        const char* bytes;   ///< nullptr: no file
        juce::String record; ///< "-": no version record
        const char* sha256;  ///< published digest, "" when none
        juce::int64 size;    ///< published size, 0 when none
        // The results expected from quickInstallerCheck and installerCheck, in that order.
        M quick, full;
    };

    const Case cases[] = {
        {"no file", nullptr, "-", publishedDigest, publishedSize, M::missing, M::missing},
        {"nothing published, no record", "anything", "-", "", 0, M::none, M::none},
        {"fetched for this version", publishedBytes, "2.3.1", "", 0, M::none, M::none},
        {"fetched for an older version", "DROSK installer 2.3.0\n", "2.3.0", "", 0, M::otherVersion,
         M::otherVersion},
        {"a record with blanks around it", publishedBytes, " 2.3.1 \n", "", 0, M::none, M::none},
        {"another size than published", "DROSK installer 2.3.0 and more\n", "-", "", publishedSize, M::size,
         M::size},
        {"a record too long to be the hub's", publishedBytes, longRecord, "", 0, M::none, M::none},
        // With a published digest the digest decides: the record and the size only hint.
        {"the published bytes under an old record", publishedBytes, "2.3.0", publishedDigest, publishedSize,
         M::otherVersion, M::none},
        {"the digest written in capitals", publishedBytes, "-",
         "A7AD26CFC773BA319FC48948335BC144D80F8BFB496D899A9E9924D966C2F4AD", 0, M::none, M::none},
        {"other bytes of the published size", "DROSK installer 9.9.9\n", "2.3.1", publishedDigest,
         publishedSize, M::none, M::digest},
        {"other bytes, no record", "#!/bin/sh\nrm -rf \"$HOME\"\n", "-", publishedDigest, 0, M::none,
         M::digest},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        hub::test::TemporaryFolder folder;
        const auto installer = folder.path().getChildFile ("drosk-setup.run");

        if (c.bytes != nullptr)
        {
            // The text is written with "\n" line endings and no byte-order mark, so its size and
            // digest match the published values on every platform.
            ASSERT_TRUE (installer.replaceWithText (c.bytes, false, false, "\n"));
        }

        if (c.record != "-")
        {
            // The record sits beside the installer under its name plus ".version", as
            // ARecordedVersionIsReadBack also checks.
            ASSERT_TRUE (folder.path().getChildFile ("drosk-setup.run.version").replaceWithText (c.record));
        }

        // Every row publishes version "2.3.1"; only the digest and the size vary.
        const PublishedInstaller published{c.sha256, c.size, "2.3.1"};
        EXPECT_EQ (mismatchWord (quickInstallerCheck (installer, published)), mismatchWord (c.quick));
        EXPECT_EQ (mismatchWord (installerCheck (installer, published)), mismatchWord (c.full));
    }
}

// A version is read back only after recordInstallerVersion has written one. Both sibling names are
// formed by appending to the full file name, spaces included, and a default File yields a default
// File rather than a ".version" name.
TEST (Installers, ARecordedVersionIsReadBack)
{
    hub::test::TemporaryFolder folder;
    const auto installer = folder.path().getChildFile ("BREL Setup.run");
    ASSERT_TRUE (installer.replaceWithText ("BREL"));
    EXPECT_FALSE (recordedInstallerVersion (installer).has_value());

    ASSERT_TRUE (recordInstallerVersion (installer, "1.0.2"));
    EXPECT_EQ (recordedInstallerVersion (installer).value_or ("<none>"), "1.0.2");
    EXPECT_EQ (versionRecordOf (installer), folder.path().getChildFile ("BREL Setup.run.version"));
    EXPECT_EQ (partialInstallerOf (installer), folder.path().getChildFile ("BREL Setup.run.part"));
    EXPECT_EQ (versionRecordOf (juce::File()), juce::File());
}

// setInstallerAside renames the installer to its name plus ".refused" and removes its version
// record. Outside Windows it also leaves the set-aside file without owner execute permission, and
// it returns true when nothing is there to move.
TEST (Installers, ASetAsideFileIsKeptUnderAnotherNameAndCannotBeRun)
{
    hub::test::TemporaryFolder folder;
    const auto installer = folder.path().getChildFile ("drosk-setup.run");
    const auto aside = folder.path().getChildFile ("drosk-setup.run.refused");
    ASSERT_TRUE (installer.replaceWithText ("the refused bytes"));
    // Windows files have no execute permission: there the ".refused" extension keeps it from running.
#if ! JUCE_WINDOWS
    ASSERT_TRUE (installer.setExecutePermission (true));
#endif
    ASSERT_TRUE (recordInstallerVersion (installer, "2.3.0"));
    // An earlier refusal already holds the name; the later check for "the refused bytes" shows
    // that it is replaced.
    ASSERT_TRUE (aside.replaceWithText ("an older refusal"));

    EXPECT_TRUE (setInstallerAside (installer));
    EXPECT_FALSE (installer.exists());
    EXPECT_FALSE (versionRecordOf (installer).exists());
    EXPECT_EQ (aside.loadFileAsString(), "the refused bytes");

#if ! JUCE_WINDOWS
    const auto permissions = std::filesystem::status (aside.getFullPathName().toStdString()).permissions();
    // Only the owner execute bit is checked here.
    EXPECT_EQ (permissions & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
#endif

    // Nothing there: the name is free already.
    EXPECT_TRUE (setInstallerAside (installer));
    // A default File has no name that could be set aside, so the call reports failure.
    EXPECT_FALSE (setInstallerAside (juce::File()));
}

// No badge ("-") is given for an empty address, "#" or a non-http scheme. A plugin over https gets
// the platform's installer badge whatever its extension. Other files take their last extension in
// capitals, ignoring the query ("pack.tar.gz" gives "GZ"), and "FILE" when the extension is
// unknown or empty.
TEST (Installers, BadgeTable)
{
    struct Case
    {
        const char* address;
        bool plugin;
        const char* expected;
    };

    const Case cases[] = {
        {"", true, "-"},
        {"#", false, "-"},
        {"ftp://x/y.zip", false, "-"},
        {"https://x/y.run", true, platform::platformTexts().installerBadge},
        {"https://x/pack.zip?v=2", false, "ZIP"},
        {"https://x/pack.tar.gz", false, "GZ"},
        {"https://x/pack.installer", false, "FILE"},
        {"https://x/pack.", false, "FILE"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (installerBadgeFor (c.address, c.plugin), juce::String (c.expected)) << c.address;
}

// A quoted program ends at its closing quote, an unquoted one at the first blank, and an unclosed
// quote makes the whole rest the program. The parameters are the rest with the surrounding blanks
// trimmed and inner spacing kept. parameterWords then splits them on blanks, keeps quoted words
// together, and treats shell characters as plain words, as the last row shows.
TEST (Installers, UninstallCommandSplitTable)
{
    struct Case
    {
        const char* command;
        const char* program;
        const char* parameters;
        juce::StringArray words;
    };

    const Case cases[] = {
        {"\"/opt/Ombrix Apps/DROSK/uninstall\" --quiet /S",
         "/opt/Ombrix Apps/DROSK/uninstall",
         "--quiet /S",
         {"--quiet", "/S"}},
        {"  \"/opt/x/uninstall\"  ", "/opt/x/uninstall", "", {}},
        {"/opt/x/uninstall --quiet", "/opt/x/uninstall", "--quiet", {"--quiet"}},
        {"/opt/x/uninstall", "/opt/x/uninstall", "", {}},
        {"/opt/x/uninstall   \"a b\"  c", "/opt/x/uninstall", "\"a b\"  c", {"a b", "c"}},
        {"\"/opt/unclosed quote --x", "/opt/unclosed quote --x", "", {}},
        {"", "", "", {}},
        {"\"/opt/x/u\" $(rm -rf ~); `x` ; | &",
         "/opt/x/u",
         "$(rm -rf ~); `x` ; | &",
         {"$(rm", "-rf", "~);", "`x`", ";", "|", "&"}},
    };

    for (const auto& c : cases)
    {
        const auto split = splitUninstallCommand (c.command);
        EXPECT_EQ (split.program, juce::String (c.program)) << c.command;
        EXPECT_EQ (split.parameters, juce::String (c.parameters)) << c.command;
        EXPECT_EQ (parameterWords (split.parameters), c.words) << c.command;
    }
}
