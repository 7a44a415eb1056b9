#include "samples/SampleLibrary.h"
#include "samples/SampleService.h"
#include "samples/SamplesModel.h"

#include "support/LocalService.h"
#include "support/MusicFolder.h"

namespace hub::samples
{
TEST (SampleLibrary, packFolderNames)
{
    const struct
    {
        const char* id;
        const char* folder;
    } cases[] = {
        {"My/Pack:1", "my-pack-1"},
        {"Drum-Forge", "drum-forge"},
        {"a\\b?c%d*e|f\"g<h>i", "a-b-c-d-e-f-g-h-i"},
        {"  Spaced  ", "spaced"},
        {"", "ombrix-pack"},
        {"   ", "ombrix-pack"},
        {" /:*? ", "ombrix-pack"},
        // A name of dots would lead out of the library.
        {"..", "ombrix-pack"},
        {".", "ombrix-pack"},
        // A folder called "~" would be one slip away from the home folder in a shell.
        {"~", "ombrix-pack"},
        {"~Drums", "-drums"},
        {"Drums~", "drums~"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (library::packFolderName (c.id), c.folder);
    }
}

/** A library under a Music folder of the test's own, named through the user-dirs file. */
class SampleLibraryTest : public test::LocalServiceTest
{
protected:
    void SetUp() override
    {
        test::LocalServiceTest::SetUp();
        musicSetting.emplace (support.supportFolder().getParentDirectory(), music.path());
        ASSERT_TRUE (musicSetting->isSet());
    }

    test::TemporaryFolder music;
    std::optional<test::ScopedMusicFolder> musicSetting;
};

TEST_F (SampleLibraryTest, filesAndArchivesLiveUnderTheMusicFolder)
{
    EXPECT_EQ (library::root(), music.path().getChildFile ("Ombrix").getChildFile ("Sample Packs"));

    Row row;
    row.pack = "drum-forge";
    row.file = "Drum Forge//Loops/../Kick.wav";
    EXPECT_EQ (library::libraryFileOf (row), library::packFolder ("drum-forge")
                                                 .getChildFile ("Drum Forge")
                                                 .getChildFile ("Loops")
                                                 .getChildFile ("Kick.wav"));
    row.file = {};
    EXPECT_EQ (library::libraryFileOf (row), juce::File());

    // A member is looked for where the fetch writes it, whatever characters its name holds.
    for (const auto* member : {"Loops/Take 1: Dry.wav", "Loops\\Kick.wav", "a/../../b:c.wav"})
    {
        SCOPED_TRACE (member);
        row.file = member;
        EXPECT_EQ (library::libraryFileOf (row),
                   SampleService::memberTarget (library::packFolder ("drum-forge"), member));
    }

    // Whatever the service calls a pack or a member, the file stays inside the library.
    for (const auto* id : {"~", "~root", "~/.config", "..", "drum-forge"})
        for (const auto* member : {"~/.config/autostart/evil.desktop", "~", "Kick.wav"})
        {
            SCOPED_TRACE (juce::String (id) + " " + member);
            row.pack = id;
            row.file = member;
            EXPECT_TRUE (library::packFolder (id).isAChildOf (library::root()));
            EXPECT_TRUE (library::libraryFileOf (row).isAChildOf (library::packFolder (id)));
        }

    row.pack = "drum-forge";
    EXPECT_EQ (library::localPackArchive ("drum-forge"), juce::File());
    const auto folder = library::packFolder ("drum-forge");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("x"));
    EXPECT_EQ (library::localPackArchive ("drum-forge"), juce::File());
    ASSERT_TRUE (folder.getChildFile ("b.ZIP").replaceWithText ("x"));
    ASSERT_TRUE (folder.getChildFile ("A.zip").replaceWithText ("x"));
    EXPECT_EQ (library::localPackArchive ("Drum-Forge"), folder.getChildFile ("A.zip"));

    // The catalogue's own rule finds it: a pack on the account with its archive here is downloaded.
    SamplesAccount account;
    account.sessionToken = [] { return juce::String(); };
    account.ownsProduct = [] (const juce::String& id) { return id == "drum-forge" || id == "odd-corners"; };
    SamplesModel model (account);
    model.refresh();
    // The guard outlasts the transport's own time-out, so a stalled answer shows as its failure line.
    ASSERT_TRUE (test::pumpUntil ([&] { return model.allSettled() && model.ledgerState() != 0; },
                                  test::catalogueGuardMs))
        << log.text();
    EXPECT_EQ (model.packStatus ("drum-forge"), SamplesModel::statusDownloaded);
    EXPECT_EQ (model.packStatus ("odd-corners"), SamplesModel::statusNotDownloaded);
}
} // namespace hub::samples
