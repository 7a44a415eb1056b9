/*
 * Tests `Favourites`, a list of favourite ids kept in a JSON file under a temporary folder. Its
 * clock returns the fixture's `now`, so stored times are predictable. The tests cover toggling and
 * reloading, newest-first order, malformed or missing files, and a write that fails.
 */
#include "samples/Favourites.h"

#include "support/LocalService.h"

namespace hub::samples
{
namespace
{
class FavouritesTest : public ::testing::Test
{
protected:
    juce::File file() const { return folder.path().getChildFile ("Ombrix").getChildFile ("favourites.json"); }

    Favourites::Clock clock()
    {
        // The lambda captures `this`, so raising `now` between toggles changes the time that is
        // stored. The fixture must outlive every `Favourites` given this clock.
        return [this] { return now; };
    }

    test::TemporaryFolder folder;
    test::CapturingLogger log;
    juce::int64 now = 1700000000000;
};
} // namespace

TEST_F (FavouritesTest, toggleWritesTheWholeFileAndSurvivesARestart)
{
    {
        Favourites favourites (file(), clock());
        EXPECT_TRUE (favourites.list().empty());
        // `toggle` returns true when the id becomes a favourite and false when it is removed.
        EXPECT_TRUE (favourites.toggle ("df-01", "Drum-Forge"));
        now += 5;
        EXPECT_TRUE (favourites.toggle ("vk-02", "velvet-keys"));
        EXPECT_TRUE (log.contains ("[Favourites] eklendi: Drum-Forge / df-01 (toplam 1)"));
        EXPECT_TRUE (log.contains ("[Favourites] eklendi: velvet-keys / vk-02 (toplam 2)"));
        EXPECT_TRUE (favourites.isFavourite ("df-01"));
        // Ids are compared case-sensitively.
        EXPECT_FALSE (favourites.isFavourite ("DF-01"));
    }

    const auto text = file().loadFileAsString();
    // The file uses CRLF line ends only and has no UTF-8 byte order mark.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf"));

    Favourites reloaded (file(), clock());
    ASSERT_EQ (reloaded.list().size(), 2u);
    // Newest first: vk-02, added 5 ms later, comes before df-01.
    EXPECT_EQ (reloaded.list()[0].id, "vk-02");
    EXPECT_EQ (reloaded.list()[1].id, "df-01");
    // The pack name "Drum-Forge" is stored as the lowercase packId "drum-forge".
    EXPECT_EQ (reloaded.list()[1].packId, "drum-forge");
    EXPECT_EQ (reloaded.list()[1].addedAtMs, 1700000000000);

    // Toggling twice leaves the list as it was, and writes each time.
    const auto before = file().getLastModificationTime();
    EXPECT_FALSE (reloaded.toggle ("df-01", "drum-forge"));
    EXPECT_TRUE (log.contains ("[Favourites] cikarildi: drum-forge / df-01 (kalan 1)"));
    EXPECT_TRUE (reloaded.toggle ("df-01", "drum-forge"));
    EXPECT_EQ (Favourites (file(), clock()).list().size(), 2u);
    // The check is only "not earlier" because two writes close together can show the same
    // modification time.
    EXPECT_GE (file().getLastModificationTime(), before);
}

TEST_F (FavouritesTest, badFilesAreIgnoredAndLoseNothingOnTheNextSave)
{
    // A single object, truncated JSON and an empty file are all rejected whole and logged. Inside
    // an array, elements that are not objects or that have a missing or empty id are dropped
    // silently, which keeps a, b and c, even c with a huge time.
    const struct
    {
        const char* content;
        size_t kept;
        bool logged;
    } cases[] = {
        {R"({"id":"a","packId":"p","addedAtMs":1})", 0, true},
        {R"([{"id":"a","packId":"p","addedAtMs":1}, {"id":"b"}, {"id":""}, {"packId":"x"}, 7, {"id":"c","addedAtMs":1e300}])",
         3, false},
        {R"([{"id":"a","packId":"P", "addedAtMs":)", 0, true},
        {"", 0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.content);
        ASSERT_TRUE (file().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file().replaceWithText (c.content));
        const auto linesBefore = log.snapshot().size();

        Favourites favourites (file(), clock());
        EXPECT_EQ (favourites.list().size(), c.kept);
        // `logged` only says whether any new log line appeared since the file was loaded.
        EXPECT_EQ (log.snapshot().size() > linesBefore, c.logged);

        if (c.logged)
        {
            EXPECT_TRUE (log.contains ("[Favourites] liste okunamadi: " + file().getFullPathName()));
        }
    }

    // An element without a time sorts last.
    ASSERT_TRUE (file().replaceWithText (R"([{"id":"b"},{"id":"a","addedAtMs":5}])"));
    Favourites sorted (file(), clock());
    ASSERT_EQ (sorted.list().size(), 2u);
    // "a" has time 5 and comes first; "b" has no time and sorts after it.
    EXPECT_EQ (sorted.list()[0].id, "a");

    // A missing file: empty, silently.
    ASSERT_TRUE (file().deleteFile());
    const auto linesBefore = log.snapshot().size();
    Favourites none (file(), clock());
    EXPECT_TRUE (none.list().empty());
    // A missing file adds no log line.
    EXPECT_EQ (log.snapshot().size(), linesBefore);
}

TEST_F (FavouritesTest, aFailedSaveKeepsTheChangeInMemory)
{
    // The folder cannot be made: a file stands where it should be.
    ASSERT_TRUE (folder.path().getChildFile ("Ombrix").replaceWithText ("not a folder"));
    Favourites favourites (file(), clock());
    // The save fails, yet `toggle` still reports the addition and `isFavourite` sees it. The
    // failure is logged with the file's full path.
    EXPECT_TRUE (favourites.toggle ("a", "p"));
    EXPECT_TRUE (favourites.isFavourite ("a"));
    EXPECT_TRUE (log.contains ("[Favourites] liste yazilamadi: " + file().getFullPathName()));
}
} // namespace hub::samples
